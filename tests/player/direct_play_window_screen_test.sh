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
rm -rf "$work"
mkdir -p "$work"
background=()
source "$(dirname "$0")/../hosts/end_own_processes.sh"
cleanup() {
  end_own_processes "${background[@]}"
  wait 2>/dev/null || true
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
source "$(dirname "$0")/../hosts/start_xvfb.sh"
start_xvfb
unset SDL_VIDEODRIVER

python3 - "$work" <<'PYTHON'
import struct, sys
folder = sys.argv[1]

def fli(name, frames, speed):
    # Frame k: colour 1 is (k * 6 mod 64, 63 - k mod 64, 20) all over.
    def palette(k):
        packets = struct.pack("<HBB", 1, 1, 1) + bytes(((k * 6) % 64, (63 - k) % 64, 20))
        return struct.pack("<IH", 6 + len(packets), 11) + packets
    picture = struct.pack("<IH", 6 + 64000, 16) + bytes([1]) * 64000
    records = [struct.pack("<IHH8x", 16 + 13 + len(picture), 0xF1FA, 2) + palette(1) + picture]
    records += [struct.pack("<IHH8x", 29, 0xF1FA, 1) + palette(k) for k in range(2, frames + 1)]
    records.append(struct.pack("<IHH8x", 29, 0xF1FA, 1) + palette(1))
    body = b"".join(records)
    header = struct.pack("<IHHHHHHH", 128 + len(body), 0xAF11, frames, 320, 200, 8, 0, speed)
    open(f"{folder}/{name}", "wb").write(header.ljust(128, b"\0") + body)

def flc(name, width, height):
    packets = struct.pack("<HBB", 1, 0, 0) + bytes([128]) * 768
    chunk = struct.pack("<IH", 6 + len(packets), 4) + packets
    black = struct.pack("<IH", 6, 13)
    frame = struct.pack("<IHH8x", 16 + len(chunk) + len(black), 0xF1FA, 2) + chunk + black
    ring = struct.pack("<IHH8x", 16, 0xF1FA, 0)
    body = frame + ring
    header = struct.pack("<IHHHHHHI", 128 + len(body), 0xAF12, 1, width, height, 8, 3, 100)
    open(f"{folder}/{name}", "wb").write(header.ljust(128, b"\0") + body)

fli("steps.fli", 150, 14)
fli("other.fli", 20, 14)
flc("strip.flc", 4096, 3)
PYTHON

shoot() { timeout 10 xwd -silent -id "$window" | convert xwd:- "$work/shot.ppm"; }
pixel() { convert "$work/shot.ppm" -format "%[pixel:p{$1,$2}]" info:; }
size() { xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }'; }
title() { xdotool getwindowname "$window"; }
wait_for_title() {
  for _ in $(seq 200); do
    [[ "$(title)" == *"$1"* ]] && return 0
    sleep 0.05
  done
  fail "the title never said '$1': '$(title)'"
}
key() { timeout 30 xdotool key --delay 40 "$@"; }
start() {
  "$@" >"$work/out" 2>"$work/err" &
  app_pid=$!
  background+=("$app_pid")
  window=$(timeout 10 xdotool search --sync --onlyvisible --pid "$app_pid" 2>/dev/null |
    head -n 1) || fail "no window ($(cat "$work/err"))"
  timeout 10 xdotool windowfocus --sync "$window" || fail "cannot focus the window"
}
finish() {
  for _ in $(seq 100); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app_pid" 2>/dev/null && fail "pelvano did not end"
  local code=0
  wait "$app_pid" || code=$?
  [ "$code" = "$1" ] || fail "pelvano ended with $code, not $1: $(cat "$work/err")"
}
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
white_in_top_rows() {
  shoot
  convert "$work/shot.ppm" -crop 1280x64+0+0 -unique-colors txt:- | grep -q "#FFFFFF"
}
wait_for_white_in_top_rows() {
  for _ in $(seq 100); do white_in_top_rows && return 0; sleep 0.05; done
  fail "$1: nothing white at the picture's top"
}

cd "$work"
echo "--- the status line over the picture's foot; n while paused names the next file"
start "$pelvano" --window --loop steps.fli other.fli
[ "$(size)" = 1280x960 ] || fail "a window of $(size), not 1280 x 960"
key space
wait_for_title "steps.fli  frame"
picture_whole "paused"
key n
wait_for_title pelvano
[ "$(title)" = pelvano ] || fail "after n the title still says '$(title)'"
key space
wait_for_title "other.fli  frame"
picture_whole "the next file paused"

echo "--- a hundred . as fast as they come"
key p
wait_for_title pelvano
key Home space
wait_for_title "frame 1 / 150"
timeout 60 xdotool key --delay 1 $(printf 'period %.0s' $(seq 100))
wait_for_title "frame 101 / 150"

echo "--- the keys help, s, a message"
key question
wait_for_white_in_top_rows "?"
key h
key s
for _ in $(seq 100); do [ -s steps-0101.png ] && break; sleep 0.05; done
[ -s steps-0101.png ] || fail "s wrote no steps-0101.png: $(ls)"
"$fli2png" steps.fli frames >/dev/null
cmp -s steps-0101.png frames/0101.png || fail "s did not write the picture fli2png makes of frame 101"
key s
for _ in $(seq 100); do [ -s steps-0101-2.png ] && break; sleep 0.05; done
[ -s steps-0101-2.png ] || fail "a second s did not write steps-0101-2.png beside the first: $(ls)"
cmp -s steps-0101.png frames/0101.png || fail "the second s changed the first picture"
# Playing, without the status line: ] says what it did over the picture.
key space
wait_for_title pelvano
for _ in $(seq 100); do white_in_top_rows || break; sleep 0.05; done
white_in_top_rows && fail "the message after s never went"
key bracketright
wait_for_white_in_top_rows "the message after ]"
key Home space
wait_for_title "frame 1 / 150"
key End comma
wait_for_title "frame 149 / 150"

echo "--- the mouse: the wheel steps, a click plays and pauses"
xdotool mousemove --window "$window" 640 480 click 5
wait_for_title "frame 150 / 150"
xdotool click 4 click 4
wait_for_title "frame 148 / 150"
xdotool click 1
wait_for_title pelvano
xdotool click 1
wait_for_title "paused"

echo "--- closing the window, or Ctrl+C in it, ends direct play with exit 0"
"$close_request" "$window"
finish 0
start "$pelvano" --window --loop other.fli steps.fli
key ctrl+c
finish 0

# The window and the frame a window manager put round it (_NET_FRAME_EXTENTS) within the screen.
on_screen() {
  local x y w h left=0 right=0 top=0 bottom=0 extents
  read -r x y w h < <(xwininfo -id "$window" |
    awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
         /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }')
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null |
    grep -oE '[0-9]+, [0-9]+, [0-9]+, [0-9]+' || true)
  [ -n "$extents" ] && IFS=', ' read -r left right top bottom <<<"$extents"
  ((x - left >= 0 && y - top >= 0 && x + w + right <= 1280 && y + h + bottom <= 1024)) ||
    fail "$1: the window at $x,$y, $w x $h (its frame $left $right $top $bottom) is off the screen"
}
wait_for_size() {
  for _ in $(seq 100); do [ "$(size)" = "$1" ] && return 0; sleep 0.05; done
  fail "$2: the window is $(size), not $1"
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
xdotool mousemove 640 480
coproc holder { python3 -c "$hold_key" Escape; }
background+=("$holder_PID")
held=
read -r -t 10 held <&"${holder[0]}" || true
[ "$held" = held ] || fail "Esc could not be held down"
start "$pelvano" --window --loop other.fli
# Playing on while the held key repeats: a few titles later it still plays.
for _ in 1 2 3; do
  key space
  wait_for_title "other.fli  frame"
  key space
  wait_for_title pelvano
done
holder_pid=$holder_PID
exec {holder[1]}>&-
wait "$holder_pid" || fail "the key holder failed"
key Escape
finish 0

echo "--- a 4096 x 3 FLC opens a window wholly on the screen"
start "$pelvano" --window --loop strip.flc
for _ in $(seq 50); do [ "$(size)" != 1280x960 ] && break; sleep 0.1; done
on_screen "4096 x 3"
key q
finish 0

command -v openbox >/dev/null || { echo "passed (no openbox: its frame not tried)"; exit 0; }
echo "--- under a window manager: the strip on the screen, frame and all; Esc and a double click"
openbox >"$work/openbox.log" 2>&1 &
background+=("$!")
for _ in $(seq 300); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
start "$pelvano" --window --loop strip.flc
for _ in $(seq 50); do [ "$(size)" != 1280x960 ] && [ "$(size)" != 640x480 ] && break; sleep 0.1; done
on_screen "4096 x 3 under a window manager"
key q
finish 0
start "$pelvano" --window --loop steps.fli
windowed=$(size)
key f
wait_for_size 1280x1024 "f"
key Escape
wait_for_size "$windowed" "Esc in full screen"
kill -0 "$app_pid" 2>/dev/null || fail "Esc in full screen ended the program"
xdotool mousemove --window "$window" 100 100 click --repeat 2 --delay 80 1
wait_for_size 1280x1024 "a double click"
[ "$(title)" = pelvano ] || fail "a double click paused: '$(title)'"
key Escape
wait_for_size "$windowed" "Esc after the double click"
key Escape
finish 0
echo passed
