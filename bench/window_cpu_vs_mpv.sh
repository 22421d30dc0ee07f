#!/usr/bin/env bash
# Processor time of the player process while the heavy animation (140 frames at one jiffy a
# frame, every frame a whole new picture and palette) plays continuously in a 1280 x 960 window
# under Xvfb: pelvano against `mpv --vo=x11 --loop` on the same file. Rounds alternate, each a
# fresh process measured for SECONDS seconds once it plays; the medians of the shares of wall
# time are compared, and each program's largest resident memory is shown beside, and the X
# server's share while it draws for each (work the program may have handed to it). Fails when
# pelvano takes more than a tenth of mpv's processor time or a quarter of its memory.
#
#   bench/window_cpu_vs_mpv.sh [BUILD_DIR [ROUNDS [SECONDS [direct]]]]   (default: build, 3, 8)
#
# With `direct`, pelvano plays the file as `pelvano --loop FILE` instead of from its menu.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
rounds=${2:-3}
seconds=${3:-8}
direct=${4:-}
for needed in "$build/bin/pelvano" "$build/bin/window_cpu_animation" "$build/animations/OXTA.DAT"; do
  [ -e "$needed" ] || { echo "missing $needed: build first" >&2; exit 2; }
done
for tool in mpv Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/deps)" >&2; exit 2; }
done

work="$(mktemp -d)"
background=()
cleanup() {
  for pid in "${background[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# -noreset: between rounds no client is left, and a server that resets then refuses, for a
# moment, the next round's first connection.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
background+=("$xvfb_pid")
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
export DISPLAY=":$(head -n 1 "$work/display")"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

cp "$build/animations/OXTA.DAT" "$work/"
printf '1\r\n' >"$work/PELVANO.CFG"  # keep playing until a key is pressed
"$build/bin/window_cpu_animation" "$work/ANIM70.FLI"
hz=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# measure PID: "percent-of-wall max-rss-kib x-server-percent-of-wall" over the next $seconds.
measure() {
  local start_ns end_ns cpu_start cpu_end x_start x_end
  start_ns=$(date +%s%N)
  cpu_start=$(cpu_ticks "$1")
  x_start=$(cpu_ticks "$xvfb_pid")
  sleep "$seconds"
  end_ns=$(date +%s%N)
  cpu_end=$(cpu_ticks "$1")
  x_end=$(cpu_ticks "$xvfb_pid")
  awk -v c=$((cpu_end - cpu_start)) -v x=$((x_end - x_start)) -v hz="$hz" \
    -v ns=$((end_ns - start_ns)) -v rss="$(awk '/^VmHWM/ {print $2}' "/proc/$1/status")" \
    'BEGIN { s = hz * ns / 1e9; printf "%.2f %d %.2f\n", 100 * c / s, rss, 100 * x / s }'
}

window_of() { timeout 20 xdotool search --sync --onlyvisible --pid "$1" | head -n 1; }

ours() {
  if [ "$direct" = direct ]; then
    (cd "$work" && exec "$build/bin/pelvano" --window --loop ANIM70.FLI >"$work/pelvano.out" \
      2>"$work/pelvano.err") &
    local pid=$!
    background+=("$pid")
    window_of "$pid" >/dev/null
    sleep 2
    measure "$pid"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    return
  fi
  (cd "$work" && exec "$build/bin/pelvano" >"$work/pelvano.out" 2>"$work/pelvano.err") &
  local pid=$! window
  background+=("$pid")
  window=$(window_of "$pid")
  timeout 10 xdotool windowfocus --sync "$window"
  # Typed during the intro, the keys wait in the keyboard buffer for the menu and the prompt.
  timeout 10 xdotool type --delay 50 "1anim70"
  timeout 10 xdotool key Return
  sleep 9  # the intro and two collapse transitions, then a second of playing
  kill -0 "$pid" 2>/dev/null || { echo "pelvano ended early: $(cat "$work/pelvano.err")" >&2; exit 2; }
  measure "$pid"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

theirs() {
  mpv --vo=x11 --loop --no-audio --really-quiet --geometry=1280x960 "$work/ANIM70.FLI" \
    >/dev/null 2>"$work/mpv.err" &
  local pid=$!
  background+=("$pid")
  window_of "$pid" >/dev/null
  sleep 2
  kill -0 "$pid" 2>/dev/null || { echo "mpv ended early: $(cat "$work/mpv.err")" >&2; exit 2; }
  measure "$pid"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

ours_cpu=() theirs_cpu=() ours_rss=() theirs_rss=() ours_x=() theirs_x=()
for ((i = 0; i < rounds; i++)); do
  read -r cpu rss x < <(ours)
  ours_cpu+=("$cpu") ours_rss+=("$rss") ours_x+=("$x")
  read -r cpu rss x < <(theirs)
  theirs_cpu+=("$cpu") theirs_rss+=("$rss") theirs_x+=("$x")
  echo "round $((i + 1)): pelvano ${ours_cpu[-1]} % (X server ${ours_x[-1]} %)," \
    "mpv ${theirs_cpu[-1]} % (X server ${theirs_x[-1]} %)"
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
a=$(median "${ours_cpu[@]}") b=$(median "${theirs_cpu[@]}")
ar=$(median "${ours_rss[@]}") br=$(median "${theirs_rss[@]}")
echo "window 1280 x 960, 140 frames at 1 jiffy; $rounds rounds of $seconds s, alternating; load $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
ax=$(median "${ours_x[@]}") bx=$(median "${theirs_x[@]}")
echo "pelvano                 : median CPU $a % of wall time, max RSS $((ar / 1024)) MiB;" \
  "X server $ax %"
echo "mpv --vo=x11 --loop     : median CPU $b % of wall time, max RSS $((br / 1024)) MiB;" \
  "X server $bx %"
awk -v a="$a" -v b="$b" -v ar="$ar" -v br="$br" 'BEGIN {
  printf "ratio pelvano / mpv: CPU %.3f (target: at most 0.100), memory %.3f (target: below 0.250)\n", a / b, ar / br
  exit (a <= 0.1 * b && ar * 4 < br) ? 0 : 1
}'
