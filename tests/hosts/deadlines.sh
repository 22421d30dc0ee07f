# shellcheck shell=bash
# The deadlines every shell journey waits by: a journey waits for a condition (a screen, a file, a
# process state) until a deadline on the clock, never for a fixed time that a busy machine can
# outrun. The deadlines given are meant for a machine ten times slower than an idle one;
# PELVANO_TEST_TIME_SCALE (default 1, such as 3 or 0.5) multiplies every one of them, for a
# machine slower still or for finding a fault sooner.

# The scale in hundredths, worked out once.
DEADLINE_SCALE_PERCENT="$(awk -v k="${PELVANO_TEST_TIME_SCALE:-1}" \
  'BEGIN { p = int(k * 100 + 0.5); print (p > 0 ? p : 100) }')"

# scaled SECONDS: SECONDS (whole) times the scale, rounded up, at least 1.
scaled() {
  local s=$((($1 * DEADLINE_SCALE_PERCENT + 99) / 100))
  echo $((s > 0 ? s : 1))
}

# now_ms: the clock, in milliseconds.
now_ms() {
  local us=${EPOCHREALTIME/[.,]/}
  echo $((us / 1000))
}

# wait_until SECONDS WHAT SHOW COMMAND...: runs COMMAND every 0.05 s until it succeeds, for
# SECONDS (scaled) at most. On a missed deadline says what it waited for, where, and what SHOW
# (a command, or "" for nothing) prints of what it saw, then returns 1.
wait_until() {
  local limit end
  limit="$(scaled "$1")"
  end=$(($(now_ms) + limit * 1000))
  local what="$2" show="$3"
  shift 3
  until "$@"; do
    if (($(now_ms) >= end)); then
      echo "timed out after ${limit} s waiting for: $what (at $(call_chain))" >&2
      if [[ -n "$show" ]]; then
        echo "---- last seen ----" >&2
        $show >&2 || true
        echo "-------------------" >&2
      fi
      return 1
    fi
    sleep 0.05
  done
}

# call_chain: where the wait was called from, the script's own line first.
call_chain() {
  local i chain=""
  for ((i = ${#BASH_LINENO[@]} - 2; i >= 1; i--)); do
    chain+="${chain:+ < }${BASH_SOURCE[i + 1]##*/}:${BASH_LINENO[i]}"
  done
  echo "$chain"
}

# process_gone PID: true once PID has ended (or is a zombie, as a child not yet waited for is).
process_gone() {
  [[ ! -e "/proc/$1" ]] || [[ "$(awk '/^State:/ { print $2 }' "/proc/$1/status" 2>/dev/null)" == Z ]]
}
