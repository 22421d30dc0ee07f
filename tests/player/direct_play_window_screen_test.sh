#!/usr/bin/env bash
# What direct play shows in a real window under Xvfb beside the picture, and the window's own
# ways in: the status line over the picture's foot without shrinking it, the title and line of
# the next file after n while paused, a hundred quick . keys all stepped, the keys help, s
# writing fli2png's picture of the frame, a click and the wheel, closing the window ending with
# exit 0, Esc held as the window opens ignored, and a 4096 x 3 FLC in a window wholly on the
# screen; under a window manager, Esc leaving full screen and a double click entering it.
# Usage: direct_play_window_screen_test.sh PELVANO FLI2PNG WINDOW_CLOSE_REQUEST WORK_DIR
set -euo pipefail
pelvano=$1
fli2png=$2
close_request=$3
work=$4
source "$(dirname "$0")/window_play_harness.sh"
write_animation steps "$work/steps.fli" 150 14
write_animation steps "$work/other.fli" 20 14
write_animation black "$work/strip.flc" 4096 3

# The picture fills the 1280 x 960 window edge to edge, whatever is over its top or foot.
picture_whole() {
  local what=$1 colour
  shoot
  colour=$(pixel 640 480)
  for at in "0 400" "1279 400" "640 100" "640 890"; do
    # shellcheck disable=SC2086
    [ "$(pixel $at)" = "$colour" ] || fail "$what: the picture does not reach $at ($(pixel $at), not $colour)"
  done
}
# Text over the picture's top (a message, the keys help) is white.
top_rows_colours() { convert "$work/shot.ppm" -crop 1280x64+0+0 -unique-colors txt:-; }
white_in_top_rows() { shoot && top_rows_colours | grep -q "#FFFFFF"; }
no_white_in_top_rows() { shoot && ! top_rows_colours | grep -q "#FFFFFF"; }
wait_for_white_in_top_rows() {
  wait_until 30 "$1: white text at the picture's top" top_rows_colours white_in_top_rows ||
    fail "$1: nothing white at the picture's top"
}
mouse() { timeout "$(scaled 30)" xdotool "$@"; }
files_here() { ls -l; }

cd "$work"
echo "--- the status line over the picture's foot; n while paused names the next file"
start "$pelvano" --window --loop steps.fli other.fli
[ "$(size)" = 1280x960 ] || fail "a window of $(size), not 1280 x 960"
key space
wait_for_title "steps.fli  frame"
picture_whole "paused"
key n
wait_for_playing_title
key space
wait_for_title "other.fli  frame"
picture_whole "the next file paused"

echo "--- a hundred . as fast as they come"
key p
wait_for_playing_title
key Home space
wait_for_title "frame 1 / 150"
timeout "$(scaled 60)" xdotool key --delay 1 $(printf 'period %.0s' $(seq 100))
wait_for_title "frame 101 / 150"

echo "--- the keys help, s, a message"
key question
wait_for_white_in_top_rows "?"
key h
key s
wait_until 30 "s to write steps-0101.png" files_here test -s steps-0101.png ||
  fail "s wrote no steps-0101.png"
"$fli2png" steps.fli frames >/dev/null
cmp -s steps-0101.png frames/0101.png || fail "s did not write the picture fli2png makes of frame 101"
key s
wait_until 30 "a second s to write steps-0101-2.png" files_here test -s steps-0101-2.png ||
  fail "a second s did not write steps-0101-2.png beside the first"
cmp -s steps-0101.png frames/0101.png || fail "the second s changed the first picture"
# Playing, without the status line: ] says what it did over the picture.
key space
wait_for_playing_title
wait_until 30 "the message after s to go from the picture's top" top_rows_colours \
  no_white_in_top_rows || fail "the message after s never went"
key bracketright
wait_for_white_in_top_rows "the message after ]"
key Home space
wait_for_title "frame 1 / 150"
key End comma
wait_for_title "frame 149 / 150"

echo "--- the mouse: the wheel steps, a click plays and pauses"
mouse mousemove --window "$window" 640 480 click 5
wait_for_title "frame 150 / 150"
mouse click 4 click 4
wait_for_title "frame 148 / 150"
mouse click 1
wait_for_playing_title
mouse click 1
wait_for_title "paused"

echo "--- closing the window, or Ctrl+C in it, ends direct play with exit 0"
"$close_request" "$window"
finish 0
start "$pelvano" --window --loop other.fli steps.fli
key ctrl+c
finish 0

# placement: the window's place and size, and the frame a window manager put round it
# (_NET_FRAME_EXTENTS, none without one): "X Y WIDTH HEIGHT LEFT RIGHT TOP BOTTOM".
placement() {
  local x y w h left=0 right=0 top=0 bottom=0 extents
  read -r x y w h < <(xwininfo -id "$window" |
    awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
         /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }')
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null |
    grep -oE '[0-9]+, [0-9]+, [0-9]+, [0-9]+' || true)
  [ -n "$extents" ] && IFS=', ' read -r left right top bottom <<<"$extents"
  echo "$x $y $w $h $left $right $top $bottom"
}
describe_placement() {
  local x y w h left right top bottom
  read -r x y w h left right top bottom < <(placement)
  echo "the window at $x,$y, $w x $h (its frame $left $right $top $bottom)"
}
# resized_onto_screen OPENING_SIZE...: the window has left the sizes it opens with for one of the
# picture's own and lies, frame and all, within the screen.
resized_onto_screen() {
  local opening x y w h left right top bottom
  for opening in "$@"; do [ "$(size)" != "$opening" ] || return 1; done
  read -r x y w h left right top bottom < <(placement)
  ((x - left >= 0 && y - top >= 0 && x + w + right <= 1280 && y + h + bottom <= 1024))
}

echo "--- Esc held down as the window opens is not a press, until let go"
# The key is held by a client of its own (XTEST) until its standard input closes; the server
# repeats it meanwhile, as a keyboard does.
hold_key='
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
test = ctypes.cdll.LoadLibrary("libXtst.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XStringToKeysym.restype = ctypes.c_ulong
display = ctypes.c_void_p(x.XOpenDisplay(None))
code = x.XKeysymToKeycode(display, ctypes.c_ulong(x.XStringToKeysym(sys.argv[1].encode())))
test.XTestFakeKeyEvent(display, code, 1, 0)
x.XFlush(display)
print("held", flush=True)
sys.stdin.read()
test.XTestFakeKeyEvent(display, code, 0, 0)
x.XCloseDisplay(display)
'
mouse mousemove 640 480
coproc holder { python3 -c "$hold_key" Escape; }
background+=("$holder_PID")
held=
read -r -t "$(scaled 30)" held <&"${holder[0]}" || true
[ "$held" = held ] || fail "Esc could not be held down within $(scaled 30) s"
start "$pelvano" --window --loop other.fli
# Playing on while the held key repeats: a few titles later it still plays.
for _ in 1 2 3; do
  key space
  wait_for_title "other.fli  frame"
  key space
  wait_for_playing_title
done
holder_pid=$holder_PID
exec {holder[1]}>&-
wait "$holder_pid" || fail "the key holder failed"
key Escape
finish 0

echo "--- a 4096 x 3 FLC opens a window wholly on the screen"
start "$pelvano" --window --loop strip.flc
wait_until 30 "the 4096 x 3 FLC's window resized from 1280 x 960, wholly on the screen" \
  describe_placement resized_onto_screen 1280x960 || fail "4096 x 3: $(describe_placement)"
key q
finish 0

command -v openbox >/dev/null || { echo "passed (no openbox: its frame not tried)"; exit 0; }
echo "--- under a window manager: the strip on the screen, frame and all; Esc and a double click"
start_openbox
start "$pelvano" --window --loop strip.flc
wait_until 30 "the 4096 x 3 FLC's framed window resized, frame and all on the screen" \
  describe_placement resized_onto_screen 1280x960 640x480 ||
  fail "4096 x 3 under a window manager: $(describe_placement)"
key q
finish 0
start "$pelvano" --window --loop steps.fli
windowed=$(size)
key f
wait_for_size 1280x1024 "f"
key Escape
wait_for_size "$windowed" "Esc in full screen"
! process_gone "$app_pid" || fail "Esc in full screen ended the program"
mouse mousemove --window "$window" 100 100 click --repeat 2 --delay 80 1
wait_for_size 1280x1024 "a double click"
[ "$(title)" = pelvano ] || fail "a double click paused: '$(title)'"
key Escape
wait_for_size "$windowed" "Esc after the double click"
key Escape
finish 0
echo passed
