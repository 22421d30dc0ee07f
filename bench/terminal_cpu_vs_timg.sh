#!/usr/bin/env bash
# Processor time of the player process while the heavy animation (140 frames at one jiffy a
# frame, every frame a whole new picture and palette) plays continuously in a 100 x 40 tmux pane:
# pelvano (half blocks in direct colour, as timg draws them) against `timg -ph --loops=-1` on the
# same file. Rounds alternate, each a fresh process in a fresh tmux server measured for SECONDS
# seconds once it plays; the medians of the shares of wall time are compared, each program's
# largest resident memory shown beside. Fails when pelvano takes more than half of timg's
# processor time or a quarter of its memory.
#
#   bench/terminal_cpu_vs_timg.sh [BUILD_DIR [ROUNDS [SECONDS]]]     (default: build, 3, 8)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
rounds=${2:-3}
seconds=${3:-8}
for needed in "$build/bin/pelvano" "$build/bin/window_cpu_animation" "$build/animations/OXTA.DAT"; do
  [ -e "$needed" ] || { echo "missing $needed: build first" >&2; exit 2; }
done
for tool in timg tmux; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/deps)" >&2; exit 2; }
done

work="$(mktemp -d)"
socket="pelvano-bench-timg-$$"
tm() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  tm kill-server >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

cp "$build/animations/OXTA.DAT" "$work/"
printf '1\r\n' >"$work/PELVANO.CFG"  # keep playing until a key is pressed
"$build/bin/window_cpu_animation" "$work/ANIM70.FLI"
hz=$(getconf CLK_TCK)

wait_for() {
  local tries=400
  until tm capture-pane -p | grep -qF -- "$1"; do
    ((--tries > 0)) || { echo "timed out waiting for: $1" >&2; exit 2; }
    sleep 0.05
  done
}

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# measure PID: "percent-of-wall max-rss-kib" over the next $seconds.
measure() {
  local start_ns end_ns cpu_start cpu_end
  start_ns=$(date +%s%N)
  cpu_start=$(cpu_ticks "$1")
  sleep "$seconds"
  end_ns=$(date +%s%N)
  cpu_end=$(cpu_ticks "$1")
  awk -v c=$((cpu_end - cpu_start)) -v hz="$hz" -v ns=$((end_ns - start_ns)) \
    -v rss="$(awk '/^VmHWM/ {print $2}' "/proc/$1/status")" \
    'BEGIN { printf "%.2f %d\n", 100 * c / hz / (ns / 1e9), rss }'
}

# in_pane COMMAND: a fresh server whose 100 x 40 pane runs COMMAND once Enter is sent; its pid.
in_pane() {
  tm kill-server >/dev/null 2>&1 || true
  sleep 0.2
  tm new-session -d -x 100 -y 40 -c "$work" \
    "env -u DISPLAY -u WAYLAND_DISPLAY COLORTERM=truecolor bash -c 'read -r _; exec $1'"
  tm set -g default-terminal tmux-256color >/dev/null
  tm set -g status off >/dev/null
  tm display -p '#{pane_pid}'
}

ours() {
  local pid
  pid=$(in_pane "$build/bin/pelvano")
  tm send-keys Enter
  wait_for "X - Exit Pelvano"
  tm send-keys 1
  wait_for "Enter The FileName"
  tm send-keys -l anim70
  tm send-keys Enter
  sleep 1
  measure "$pid"
  tm kill-server >/dev/null 2>&1 || true
}

theirs() {
  local pid
  pid=$(in_pane "timg -ph --loops=-1 $work/ANIM70.FLI")
  tm send-keys Enter
  sleep 1
  measure "$pid"
  tm kill-server >/dev/null 2>&1 || true
}

ours_cpu=() theirs_cpu=() ours_rss=() theirs_rss=()
for ((i = 0; i < rounds; i++)); do
  read -r cpu rss < <(ours)
  ours_cpu+=("$cpu") ours_rss+=("$rss")
  read -r cpu rss < <(theirs)
  theirs_cpu+=("$cpu") theirs_rss+=("$rss")
  echo "round $((i + 1)): pelvano ${ours_cpu[-1]} %, timg ${theirs_cpu[-1]} %"
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
a=$(median "${ours_cpu[@]}") b=$(median "${theirs_cpu[@]}")
ar=$(median "${ours_rss[@]}") br=$(median "${theirs_rss[@]}")
echo "tmux pane 100 x 40, 140 frames at 1 jiffy; $rounds rounds of $seconds s, alternating; load $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
echo "pelvano                  : median CPU $a % of wall time, max RSS $((ar / 1024)) MiB"
echo "timg -ph --loops=-1      : median CPU $b % of wall time, max RSS $((br / 1024)) MiB"
awk -v a="$a" -v b="$b" -v ar="$ar" -v br="$br" 'BEGIN {
  printf "ratio pelvano / timg: CPU %.3f (target: at most 0.500), memory %.3f (target: below 0.250)\n", a / b, ar / br
  exit (a <= 0.5 * b && ar * 4 < br) ? 0 : 1
}'
