#!/usr/bin/env bash
# The heavy animation (140 frames at one jiffy a frame, every frame a whole new picture and
# palette) played by pelvano in real pixels, in xterm as a VT340 (sixel) and in kitty (its
# graphics protocol) under Xvfb, in a terminal of 100 x 40 cells: each round plays the file three
# times in one run (420 frames, 6 s of frames). Prints each round's seconds and the pictures the
# terminal host sent and dropped (PELVANO_TERMINAL_STATISTICS), then the medians.
#
#   bench/terminal_graphics_playback.sh [BUILD_DIR [ROUNDS]]     (default: build, 3)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
rounds=${2:-3}
bin="$build/bin"
for needed in "$bin/pelvano" "$bin/window_cpu_animation"; do
  [ -e "$needed" ] || { echo "missing $needed: build first" >&2; exit 2; }
done
for tool in Xvfb xdotool xterm kitty; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/deps)" >&2; exit 2; }
done

work="$(mktemp -d)"
source "$root/tests/hosts/terminal/graphics_terminals_harness.sh"
trap 'cleanup; rm -rf "$work"' EXIT

"$bin/window_cpu_animation" "$work/ANIM70.FLI"
frames=$((3 * 140))

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for terminal in xterm kitty; do
  : >"$work/$terminal.rounds"
  for round in $(seq "$rounds"); do
    start_terminal "$terminal" "$terminal-$round" \
      "PELVANO_TERMINAL_STATISTICS=1 $bin/pelvano $work/ANIM70.FLI $work/ANIM70.FLI $work/ANIM70.FLI" ||
      fail "$terminal opened no window: $(tail -n 5 "$case_dir/terminal.log")"
    finish 0
    stop_terminal
    line=$(grep -F "terminal statistics" "$case_dir/err") || fail "$terminal: no statistics: $(cat "$case_dir/err")"
    # "pelvano: terminal statistics: graphics sixel, 300 pictures sent, 9000 bytes of pictures,
    # 120 dropped, ..."
    read -r graphics sent dropped < <(sed -E 's/.*graphics ([a-z]+), ([0-9]+) pictures sent, [0-9]+ bytes of pictures, ([0-9]+) dropped.*/\1 \2 \3/' <<<"$line")
    seconds=$(cat "$case_dir/seconds")
    printf '%-6s round %d: %s, %d frames in %.3f s, %d pictures sent, %d dropped\n' \
      "$terminal" "$round" "$graphics" "$frames" "$seconds" "$sent" "$dropped"
    echo "$seconds $sent $dropped" >>"$work/$terminal.rounds"
  done
  printf '%-6s median: %.3f s for %d frames (%.3f s of frames), %s pictures sent, %s dropped\n' \
    "$terminal" "$(cut -d' ' -f1 "$work/$terminal.rounds" | median)" "$frames" \
    "$(awk -v f="$frames" 'BEGIN { print f / 70 }')" \
    "$(cut -d' ' -f2 "$work/$terminal.rounds" | median)" "$(cut -d' ' -f3 "$work/$terminal.rounds" | median)"
done
