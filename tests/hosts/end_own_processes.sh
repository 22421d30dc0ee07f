# shellcheck shell=bash
# end_own_processes PID...: SIGTERM to each PID that is still a child of this shell. One that was
# waited for may have given its number to another process since (process ids wrap around within
# minutes on a busy machine), maybe another test's, which must not get the signal.
end_own_processes() {
  local pid
  for pid in "$@"; do
    [ "$(awk '/^PPid:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)" = "$$" ] &&
      kill "$pid" 2>/dev/null
  done
  return 0
}
