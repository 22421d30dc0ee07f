# shellcheck shell=bash
# What the tmux tests share: a tmux server of their own, a pane of a fixed size running a plain
# shell in a temporary folder, bounded waits for screen content, and cleaning up on every way out.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../deadlines.sh"

SOCKET_PREFIX="pelvano-test-$$-${RANDOM}"
SOCKETS=()
TMUX_SOCKET=""
WORK="$(mktemp -d)"
PANE_SHELL="bash --norc --noprofile"
FAILURES=0

cleanup() {
  local socket
  for socket in "${SOCKETS[@]}"; do tmux -L "$socket" kill-server >/dev/null 2>&1 || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT

tm() { tmux -u -L "$TMUX_SOCKET" -f "$WORK/tmux.conf" "$@"; }

# start_pane COLUMNS ROWS [TERM]: a new server with one pane of that size, in $WORK, without a
# display (else the programs would open a window). Each server has a socket of its own: one
# being killed may linger for a moment.
start_pane() {
  if [[ -n "$TMUX_SOCKET" ]]; then tmux -L "$TMUX_SOCKET" kill-server >/dev/null 2>&1 || true; fi
  TMUX_SOCKET="$SOCKET_PREFIX-${#SOCKETS[@]}"
  SOCKETS+=("$TMUX_SOCKET")
  printf 'set -g default-terminal "%s"\nset -g history-limit 2000\nset -g status off\n' \
    "${3:-tmux-256color}" >"$WORK/tmux.conf"
  tm new-session -d -x "$1" -y "$2" -c "$WORK" \
    "env -u DISPLAY -u WAYLAND_DISPLAY LANG=C.UTF-8 PS1='$ ' ${EXTRA_ENV:-} $PANE_SHELL"
  wait_for '$'
}

screen() { tm capture-pane -p -J; }
# The pane's rows run together: text the program wrapped at column 80 reads as one line.
screen_and_rows_joined() {
  screen
  screen | tr -d '\n'
  echo
}

# wait_for TEXT [SECONDS]: until the pane shows TEXT (30 s unless told, scaled); a missed
# deadline ends the test with the pane's contents.
wait_for() {
  wait_until "${2:-30}" "the pane to show: $1" screen pane_shows "$1" || missed
}
pane_shows() { grep -qF -- "$1" <<<"$(screen_and_rows_joined)"; }

# wait_for_picture [SECONDS]: until the pane shows a picture: half blocks in 256 or direct
# colours, which the text screens never use.
wait_for_picture() {
  wait_until "${1:-30}" "a picture (cells in 256 or direct colours)" screen \
    pane_matches $'\e\\[[0-9;]*48;[25];' -e || missed
}

# wait_for_match REGEX [CAPTURE_OPTION]: until the pane (captured with CAPTURE_OPTION, such as
# -e for its colours) matches the extended REGEX.
wait_for_match() {
  wait_until 30 "the pane to match: $1" screen pane_matches "$1" "${2:-}" || missed
}
# shellcheck disable=SC2086 # the capture option is one word or none
pane_matches() { grep -qE -- "$1" <<<"$(tm capture-pane -p ${2:-})"; }

# missed: a wait's deadline passed; what follows would only wait on a journey gone astray.
missed() {
  fail "a deadline was missed (see above)"
  echo "$FAILURES failure(s)" >&2
  exit 1
}

# run COMMAND: runs it from the pane's shell, with the terminal modes saved before and after and
# the exit code shown as "EXIT=n". A non-interactive shell runs it, so that a program ended by
# SIGINT does not end the line with it. COMMAND holds no single quotes.
run() {
  tm send-keys -l "bash -c 'stty -a >$WORK/stty.before; $1; echo EXIT=\$?; stty -a >$WORK/stty.after'"
  tm send-keys Enter
}

keys() { tm send-keys "$@"; }

# wait_for_keys_taken: until the program in the pane has read every byte typed (the terminal's
# input queue is empty), so that what follows is timed from the moment it saw them.
wait_for_keys_taken() {
  wait_until 30 "the program to read the keys typed" screen keys_taken || missed
}
keys_taken() {
  python3 - "$(tm display -p '#{pane_tty}')" <<'PY'
import fcntl, os, struct, sys, termios
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
waiting = struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]
sys.exit(0 if waiting == 0 else 1)
PY
}

# pid_of PROGRAM: the newest process running exactly PROGRAM (no arguments) in this test's pane
# (the pane's shell or below it), from /proc: other tests may run the same program meanwhile.
pid_of() {
  local pane entry pid up cmdline newest=""
  pane="$(tm display -p '#{pane_pid}')"
  for entry in /proc/[0-9]*; do
    cmdline="$(tr '\0' ' ' 2>/dev/null <"$entry/cmdline" || true)"
    [[ "$cmdline" == "$1 " ]] || continue
    pid="${entry#/proc/}"
    up="$pid"
    while [[ -n "$up" && "$up" != "$pane" && "$up" -gt 1 ]]; do
      up="$(awk '/^PPid:/ { print $2 }' "/proc/$up/status" 2>/dev/null || true)"
    done
    if [[ "$up" == "$pane" ]] && ((pid > ${newest:-0})); then newest="$pid"; fi
  done
  echo "$newest"
}
type_text() { tm send-keys -l "$1"; }

# After "EXIT=": the exit code, the terminal's modes as they were, the main screen back.
expect_exit() {
  wait_for "EXIT=$1"
  # The shell writes the modes after the exit code: the file is whole once the prompt is back.
  wait_until 30 "the terminal's modes after the program ($WORK/stty.after), the prompt back" screen \
    modes_saved_and_prompt || missed
  if ! diff -u "$WORK/stty.before" "$WORK/stty.after" >&2; then
    fail "terminal modes changed"
  fi
  if [[ "$(tm display -p '#{alternate_on}')" != 0 ]]; then fail "still on the alternate screen"; fi
  if [[ "$(tm display -p '#{cursor_flag}')" != 1 ]]; then fail "cursor left hidden"; fi
}

modes_saved_and_prompt() {
  [[ -s "$WORK/stty.after" ]] && [[ "$(screen | grep -v '^[[:space:]]*$' | tail -n 1)" =~ ^\$( |$) ]]
}

expect_screen() {
  if ! grep -qF -- "$1" <<<"$(screen_and_rows_joined)"; then
    fail "the pane does not show: $1"
    screen >&2
  fi
}

fail() {
  echo "FAIL: $*" >&2
  FAILURES=$((FAILURES + 1))
}

finish() {
  if ((FAILURES > 0)); then
    echo "$FAILURES failure(s)" >&2
    exit 1
  fi
  echo "passed"
}
