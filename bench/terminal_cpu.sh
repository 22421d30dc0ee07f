#!/usr/bin/env bash
# CPU time against wall time while pelvano plays a 70-frames-a-second animation in tmux
# (continuous mode, for SECONDS seconds each), for pelvano itself and for the tmux server that
# draws what it writes. The target for pelvano is at most 15 %. Then the menu waiting for a key:
# pelvano's share and the wake-ups a second of its threads (their context switches).
# Usage: bench/terminal_cpu.sh [BUILD_DIR] [SECONDS]   (default: build/, 10)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
seconds="${2:-10}"
cmake --build "$build" --target pelvano terminal_animations >/dev/null

work="$(mktemp -d)"
socket="pelvano-bench-cpu-$$"
tm() { tmux -L "$socket" "$@"; }
cleanup() {
  tm kill-server >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
"$build/bin/terminal_animations" "$work"
printf '1\r\n' >"$work/PELVANO.CFG"
ticks_per_second="$(getconf CLK_TCK)"

wait_for() {
  local tries=400
  until tm capture-pane -p | grep -qF -- "$1"; do
    if ((--tries == 0)); then
      echo "timed out waiting for: $1" >&2
      exit 1
    fi
    sleep 0.05
  done
}

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# context_switches PID [TASK]: of all the process's threads, or of one (the main thread: PID).
context_switches() {
  cat /proc/"$1"/task/${2:-*}/status 2>/dev/null |
    awk '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }'
}

# measure SIZE NAME COLORTERM: "pelvano% tmux%"
measure() {
  local columns="${1%x*}" rows="${1#*x}"
  tm kill-server >/dev/null 2>&1 || true
  sleep 0.2
  tm -f /dev/null new-session -d -x "$columns" -y "$rows" -c "$work" \
    "env -u DISPLAY -u WAYLAND_DISPLAY bash -c 'read -r _; COLORTERM=$3 exec $build/bin/pelvano'"
  tm set -g default-terminal tmux-256color >/dev/null
  tm send-keys Enter
  wait_for "X - Exit Pelvano"
  tm send-keys 1
  wait_for "Enter The FileName"
  tm send-keys -l "$2"
  tm send-keys Enter
  sleep 1
  local pid server
  pid="$(tm display -p '#{pane_pid}')"
  server="$(tm display -p '#{pid}')"
  local p0 s0 t0 p1 s1 t1
  p0="$(cpu_ticks "$pid")" s0="$(cpu_ticks "$server")" t0="$(date +%s.%N)"
  sleep "$seconds"
  p1="$(cpu_ticks "$pid")" s1="$(cpu_ticks "$server")" t1="$(date +%s.%N)"
  tm send-keys Escape
  wait_for "X - Exit Pelvano"
  tm send-keys x
  awk -v p="$((p1 - p0))" -v s="$((s1 - s0))" -v hz="$ticks_per_second" -v t0="$t0" -v t1="$t1" \
    'BEGIN { wall = t1 - t0; printf "%.1f %.1f\n", 100 * p / hz / wall, 100 * s / hz / wall }'
}

printf '%-8s %-7s %-10s | %12s | %12s\n' size colour animation "pelvano CPU" "tmux CPU"
for size in 100x40 200x60; do
  for colour in truecolor 256; do
    colorterm="$colour"
    [[ "$colour" == 256 ]] && colorterm=""
    for animation in sparse full; do
      read -r mine server <<<"$(measure "$size" "$animation" "$colorterm")"
      printf '%-8s %-7s %-10s | %10s %% | %10s %%\n' "$size" "$colour" "$animation" "$mine" "$server"
    done
  done
done

# measure_idle: "pelvano% wake-ups-a-second" while the menu waits for a key.
measure_idle() {
  tm kill-server >/dev/null 2>&1 || true
  sleep 0.2
  tm -f /dev/null new-session -d -x 100 -y 40 -c "$work" \
    "env -u DISPLAY -u WAYLAND_DISPLAY bash -c 'read -r _; exec $build/bin/pelvano'"
  tm set -g default-terminal tmux-256color >/dev/null
  tm send-keys Enter
  wait_for "X - Exit Pelvano"
  sleep 1
  local pid p0 w0 m0 t0 p1 w1 m1 t1
  pid="$(tm display -p '#{pane_pid}')"
  p0="$(cpu_ticks "$pid")" w0="$(context_switches "$pid")" m0="$(context_switches "$pid" "$pid")"
  t0="$(date +%s.%N)"
  sleep "$seconds"
  p1="$(cpu_ticks "$pid")" w1="$(context_switches "$pid")" m1="$(context_switches "$pid" "$pid")"
  t1="$(date +%s.%N)"
  tm send-keys x
  awk -v p="$((p1 - p0))" -v w="$((w1 - w0))" -v m="$((m1 - m0))" -v hz="$ticks_per_second" \
    -v t0="$t0" -v t1="$t1" \
    'BEGIN { wall = t1 - t0; printf "%.2f %.1f %.1f\n", 100 * p / hz / wall, w / wall, m / wall }'
}

read -r idle_cpu idle_wakeups idle_main <<<"$(measure_idle)"
echo "menu waiting for a key (100x40): pelvano ${idle_cpu} %," \
  "${idle_wakeups} wake-ups a second (main thread ${idle_main})"
