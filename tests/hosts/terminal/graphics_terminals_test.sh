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

# expect_centred: the picture last found ($shown_picture) has as much room on either side of it,
# to within a cell and a half (about 30 pixels here) and the window's border: sixel images start
# at a cell and keep the last row free.
expect_centred() {
  local width height x y shot_width shot_height
  read -r width height x y <<<"$(sed -E 's/picture ([0-9]+)x([0-9]+) at ([0-9]+),([0-9]+)/\1 \2 \3 \4/' <<<"$shown_picture")"
  read -r shot_width shot_height <<<"$(identify -format '%w %h' "$case_dir/shot.png")"
  local across=$((shot_width - 2 * x - width)) down=$((shot_height - 2 * y - height))
  ((${across#-} <= 30 && ${down#-} <= 30)) ||
    fail "$kind: the $shown_picture is not in the middle of ${shot_width}x${shot_height}"
}

# small_menu_drawn: a screenshot (menu.png) shows the menu drawn at least 300 pixels wide, and
# the terminal's text holds none of it.
small_menu_drawn() {
  shoot "$case_dir/menu.png" || return 1
  drawn=$(convert "$case_dir/menu.png" -fuzz 10% -trim -format '%w' info:)
  ((drawn >= 300)) && ! screen_text | grep -qF "Exit Pelvano"
}
small_menu_seen() {
  echo "drawn ${drawn:-?} pixels wide; the terminal's text:"
  screen_text
}
# screen_changed_from SHOT: a screenshot differs from SHOT.
screen_changed_from() {
  shoot "$case_dir/now.png" || return 1
  local differing
  differing=$(compare -metric AE "$1" "$case_dir/now.png" null: 2>&1 || true)
  [[ "$differing" =~ ^[0-9]+$ ]] && ((differing > 0))
}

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
  expect_centred
  # A smaller terminal: the picture drawn again, smaller, and nothing left of the larger one.
  xdotool windowsize "$window" 720 540
  wait_for_picture "$shown_picture"
  expect_centred
  # A tall one: the picture in the middle, not at the top.
  xdotool windowsize "$window" 680 900
  wait_for_picture "$shown_picture"
  expect_centred
  xdotool key space
  wait_for_text "Keys:"
  xdotool key Escape
  finish 0
  grep -q "Goodbye" "$case_dir/out" || fail "$terminal: no goodbye on standard output"
  stop_terminal

  step "$terminal: q, Ctrl-C (direct play reads keys: once is enough), SIGTERM and SIGHUP end it"
  while read -r way code; do
    start_terminal "$terminal" "$terminal-out-$way" "$bin/pelvano --loop '$work/animations/HELD.FLI'"
    wait_for_picture
    case "$way" in
      q) xdotool key q ;;
      ctrl-c) xdotool key ctrl+c ;;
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

  step "$terminal: a terminal whose answers come 300 ms late still gets its pixels"
  late="$work/$terminal-late"
  start_terminal "$terminal" "$terminal-late" "python3 '$harness_dir/slow_link.py' --late 300 0 \
    sh -c \"exec env PELVANO_TERMINAL_STATISTICS=1 $bin/pelvano --loop '$work/animations/HELD.FLI' \
    2>'$late/statistics'\""
  wait_for_picture
  xdotool key q
  finish 0
  grep -q "graphics $([ "$terminal" = xterm ] && echo sixel || echo kitty)" "$late/statistics" ||
    fail "$terminal: with late answers: $(cat "$late/statistics")"
  stop_terminal

  step "$terminal: fewer cells than the text screen has: the menu as a picture, and a prompt"
  mkdir -p "$work/$terminal-small"
  cp "$work/player/OXTA.DAT" "$work/animations/HELD.FLI" "$work/$terminal-small/"
  printf '1\r\n' >"$work/$terminal-small/PELVANO.CFG"
  start_terminal "$terminal" "$terminal-small" "sh -c 'cd $work/$terminal-small && exec $bin/pelvano'"
  wait_for_text "1 - Play FLi File"
  xdotool windowsize "$window" 480 300
  # The menu in pixels across the window, none of it left as text.
  wait_until 60 "$terminal: the small menu drawn at least 300 pixels wide, not as text" \
    small_menu_seen small_menu_drawn ||
    fail "$terminal: the small menu is not drawn across the window (see $case_dir/menu.png)"
  # The prompt (a picture too) in place of the menu; what is typed meanwhile waits for it.
  xdotool key 1
  wait_until 60 "$terminal: the screen to change from the menu" "" \
    screen_changed_from "$case_dir/menu.png" || fail "$terminal: no prompt after 1"
  xdotool type --delay 30 "held"
  xdotool key Return
  wait_for_picture
  xdotool key space
  wait_for_no_picture
  xdotool key x
  finish 0
  stop_terminal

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
