#!/usr/bin/env bash
# The picture in real pixels in real terminals under Xvfb: xterm as a VT340 with 256 colour
# registers (sixel) and kitty (its graphics protocol, on software OpenGL). In each: the held
# picture of single-pixel detail found in a screenshot at 4:3, at least 320 pixels wide, in its
# colours; three seconds of frames that change every pixel at 70 a second, timed, with the
# pictures dropped counted; the player's menu and information screen read back as text; the exit
# codes, and the terminal's modes as they were, the picture gone, after every way out.
#
#   graphics_terminals_test.sh BIN_DIR WORK_DIR ANIMATIONS_DIR
set -euo pipefail

bin=$1
work=$2
animations=$3
source "$(dirname "$0")/graphics_terminals_harness.sh"

step "--graphics takes auto, kitty, sixel or blocks only"
code=0
"$bin/pelvano" --graphics=pixels "$animations/WAVES.FLI" >"$work/misuse.out" 2>"$work/misuse.err" ||
  code=$?
[ "$code" = 2 ] || fail "--graphics=pixels: exit code $code, not 2"
grep -qF -- "--graphics takes auto, kitty, sixel or blocks, not 'pixels'" "$work/misuse.err" ||
  fail "--graphics=pixels: $(cat "$work/misuse.err")"

mkdir -p "$work/player"
"$bin/make_terminal_animations" "$work/animations" >/dev/null
cp "$animations/OXTA.DAT" "$work/player/"
printf '2\r\n' >"$work/player/PELVANO.CFG"

for terminal in xterm kitty; do
  if ! command -v "$terminal" >/dev/null; then
    echo "SKIP: $terminal is not installed"
    continue
  fi
  step "$terminal: the held picture"
  # Never without arguments: the tmux tests look for that command line to send their signals.
  if ! start_terminal "$terminal" "$terminal-held" "$bin/terminal_host_check --graphics=auto"; then
    if [ "$terminal" = kitty ]; then
      echo "SKIP: kitty opened no window under Xvfb: $(tail -n 5 "$case_dir/terminal.log")"
      continue
    fi
    fail "xterm opened no window: $(cat "$case_dir/terminal.log")"
  fi
  wait_for_text "Word:"
  type_keys hold
  xdotool key space
  wait_for_picture
  # A smaller terminal: the picture drawn again, smaller, and nothing left of the larger one.
  xdotool windowsize "$window" 720 540
  wait_for_picture "$shown_picture"
  xdotool key space
  wait_for_text "Keys:"
  xdotool key Escape
  finish 0
  grep -q "Goodbye" "$case_dir/out" || fail "$terminal: no goodbye on standard output"
  stop_terminal

  step "$terminal: q, two Ctrl-C, SIGTERM and SIGHUP take the picture away and the terminal back"
  while read -r way code; do
    start_terminal "$terminal" "$terminal-out-$way" "$bin/pelvano --loop '$work/animations/HELD.FLI'"
    wait_for_picture
    case "$way" in
      q) xdotool key q ;;
      ctrl-c) xdotool key ctrl+c ctrl+c ;;
      *) kill -s "$way" "$(cat "$case_dir/pid")" ;;
    esac
    finish "$code"
    wait_for_no_picture
    stop_terminal
  done <<'WAYS'
q 0
ctrl-c 255
TERM 143
HUP 129
WAYS

  step "$terminal: frames that change every pixel, 70 a second"
  start_terminal "$terminal" "$terminal-heavy" \
    "$bin/terminal_host_check --statistics='$work/$terminal-heavy/statistics'"
  wait_for_text "Word:"
  type_keys heavy
  xdotool key space
  wait_for_text "Keys:"
  xdotool key Escape
  finish 0
  stop_terminal
  statistics="$case_dir/statistics"
  grep -qx "graphics $([ "$terminal" = xterm ] && echo sixel || echo kitty)" "$statistics" ||
    fail "$terminal: drawn with $(head -n 1 "$statistics"); $(answer_times)"
  seconds=$(awk '/^heavy_seconds/ {print $2}' "$statistics")
  echo "$terminal: 210 frames in $seconds s;" \
    "$(awk '/^picture_updates/ {u=$2} /^pictures_dropped/ {d=$2} END {print u " pictures sent, " d " dropped"}' "$statistics")"
  # 3 s of frames, never sooner; that the terminal's pace does not hold the frames back shows in
  # the pictures dropped, not in the wall clock, which a busy machine stretches.
  awk -v s="$seconds" 'BEGIN { exit !(s > 2.9) }' || fail "$terminal: the frames took only $seconds s"

  step "$terminal: pelvano --graphics=blocks draws half blocks where pixels could be drawn"
  start_terminal "$terminal" "$terminal-blocks" \
    "$bin/pelvano --graphics=blocks --loop '$animations/WAVES.FLI'"
  wait_for_text "▀"
  xdotool key q
  finish 0
  stop_terminal

  step "$terminal: the player's intro, menu and information screen"
  mkdir -p "$work/$terminal-player"
  cp "$work/player/"* "$work/$terminal-player/"
  start_terminal "$terminal" "$terminal-player" "$bin/pelvano"
  wait_for_text "X - Exit Pelvano v1.20"
  wait_for_text "1 - Play FLi File"
  # The 80 x 25 screen centred with black around it, not the terminal's own background (white in
  # xterm): the corners of the 100 x 40 cells are black.
  shoot "$case_dir/menu.png"
  corners=$(convert "$case_dir/menu.png" \( +clone -crop 40x40+20+20 \) \
    \( -clone 0 -gravity southeast -crop 40x40+20+20 \) -delete 0 -append -format '%[fx:maxima*255]' info:)
  awk -v c="$corners" 'BEGIN { exit !(c < 24) }' ||
    fail "$terminal: around the text screen is not black (brightest $corners; see $case_dir/menu.png)"
  xdotool key 2
  wait_for_text "Hit Any Key"
  xdotool key space
  wait_for_text "X - Exit Pelvano v1.20"
  xdotool key x
  finish 0
  grep -qE '^Pelvano v1\.20 By: .+\[.+\]$' "$case_dir/out" || fail "$terminal: no credits line"
  stop_terminal
done

echo "graphics terminals: all passed"
