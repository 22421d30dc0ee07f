#!/usr/bin/env bash
# Processor time of pelvano while an animation of one jiffy a frame (about 70 frames a second,
# every frame changing the whole picture and the palette) plays continuously in its window under
# Xvfb, as a share of the wall time; the same for the menu waiting for a key, for comparison, and
# the X server's share beside it. The window is 1280 x 960 (twice the 640 x 480 monitor area,
# the whole multiple that fits Xvfb's 1280 x 1024 screen). For the menu also the wake-ups a
# second of all pelvano's threads (their context switches). Exits 1 when the share during the
# playback is above 15 %.
#
#   bench/window_cpu.sh [BUILD_DIR [SECONDS]]     (default: build, 10)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
seconds=${2:-10}
limit_percent=15
for needed in "$build/bin/pelvano" "$build/bin/window_cpu_animation" "$build/animations/OXTA.DAT"; do
  [ -e "$needed" ] || { echo "missing $needed: build first" >&2; exit 2; }
done

work="$(mktemp -d)"
background=()
cleanup() {
  for pid in "${background[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
background+=("$xvfb_pid")
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
export DISPLAY=":$(head -n 1 "$work/display")"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

cp "$build/animations/OXTA.DAT" "$work/"
printf '1\r\n' >"$work/PELVANO.CFG"
"$build/bin/window_cpu_animation" "$work/anim70.fli"

(cd "$work" && exec "$build/bin/pelvano" >"$work/pelvano.out" 2>"$work/pelvano.err") &
pelvano_pid=$!
background+=("$pelvano_pid")
window=$(timeout 10 xdotool search --sync --onlyvisible --pid "$pelvano_pid" | head -n 1)
timeout 10 xdotool windowfocus --sync "$window"
echo "window: $(xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}')"
# Typed during the intro, the keys wait in the keyboard buffer for the menu and the prompt.
timeout 10 xdotool type --delay 50 "1anim70"
timeout 10 xdotool key Return

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
now_ns() { date +%s%N; }
# Every time one of the process's threads gave the processor up or had it taken.
# context_switches PID [TASK]: of all the process's threads, or of one (the main thread: PID).
context_switches() {
  cat /proc/"$1"/task/${2:-*}/status 2>/dev/null |
    awk '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }'
}
# share PID SECONDS: the process's processor time over the next SECONDS, in % of the wall time.
measure() {
  local start_ns end_ns cpu_start cpu_end xvfb_start xvfb_end hz
  hz=$(getconf CLK_TCK)
  start_ns=$(now_ns)
  cpu_start=$(cpu_ticks "$pelvano_pid")
  xvfb_start=$(cpu_ticks "$xvfb_pid")
  sleep "$1"
  end_ns=$(now_ns)
  cpu_end=$(cpu_ticks "$pelvano_pid")
  xvfb_end=$(cpu_ticks "$xvfb_pid")
  awk -v c=$((cpu_end - cpu_start)) -v x=$((xvfb_end - xvfb_start)) -v hz="$hz" \
    -v ns=$((end_ns - start_ns)) \
    'BEGIN { wall = ns / 1e9; printf "%.1f %.1f %.2f\n", 100 * c / hz / wall, 100 * x / hz / wall, wall }'
}

# The intro (about 3.5 s) and two collapse transitions come first.
sleep 8
# Two screenshots a second apart must differ: the animation is playing.
xwd -silent -id "$window" >"$work/a.xwd"
sleep 1
xwd -silent -id "$window" >"$work/b.xwd"
cmp -s "$work/a.xwd" "$work/b.xwd" && { echo "the animation is not playing" >&2; exit 2; }

read -r play_percent play_xvfb play_wall < <(measure "$seconds")
kill -0 "$pelvano_pid" 2>/dev/null || { echo "pelvano ended early: $(cat "$work/pelvano.err")" >&2; exit 2; }
timeout 10 xdotool key Escape  # ends the playback; the menu takes the key and is drawn again
sleep 3
switches_start=$(context_switches "$pelvano_pid")
main_start=$(context_switches "$pelvano_pid" "$pelvano_pid")
read -r menu_percent menu_xvfb menu_wall < <(measure 5)
switches_end=$(context_switches "$pelvano_pid")
main_end=$(context_switches "$pelvano_pid" "$pelvano_pid")
menu_wakeups=$(awk -v n=$((switches_end - switches_start)) -v m=$((main_end - main_start)) \
  -v wall="$menu_wall" 'BEGIN { printf "%.1f (main thread %.1f)", n / wall, m / wall }')
timeout 10 xdotool key x
for _ in $(seq 50); do
  kill -0 "$pelvano_pid" 2>/dev/null || break
  sleep 0.1
done

echo "playback, 1 jiffy a frame: pelvano ${play_percent} % of ${play_wall} s (X server ${play_xvfb} %)"
echo "menu waiting for a key:    pelvano ${menu_percent} % of ${menu_wall} s, ${menu_wakeups} wake-ups a second (X server ${menu_xvfb} %)"
if awk -v p="$play_percent" -v l="$limit_percent" 'BEGIN { exit !(p > l) }'; then
  echo "above the limit of ${limit_percent} %" >&2
  exit 1
fi
echo "within the limit of ${limit_percent} %"
