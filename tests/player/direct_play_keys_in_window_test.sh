#!/usr/bin/env bash
# Direct play's keys in a real window under Xvfb, by what the window shows: an animation whose
# every frame is one colour all over, looping: Space holds the picture and puts the status line
# in the title and below the picture, . and , show the next and the previous frame, Home frame 1,
# ] the faster pace, f full screen; and a large FLC opens a window of its own size.
# Usage: direct_play_keys_in_window_test.sh PELVANO WORK_DIR
set -euo pipefail
pelvano=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
background=()
source "$(dirname "$0")/../hosts/deadlines.sh"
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
    def palette(k):
        packets = struct.pack("<HBB", 1, 1, 1) + bytes(((k * 6) % 64, 63 - k, 20))
        return struct.pack("<IH", 6 + len(packets), 11) + packets
    picture = struct.pack("<IH", 6 + 64000, 16) + bytes([1]) * 64000
    records = [struct.pack("<IHH8x", 16 + 13 + len(picture), 0xF1FA, 2) + palette(1) + picture]
    records += [struct.pack("<IHH8x", 29, 0xF1FA, 1) + palette(k) for k in range(2, frames + 1)]
    records.append(struct.pack("<IHH8x", 29, 0xF1FA, 1) + palette(1))
    body = b"".join(records)
    header = struct.pack("<IHHHHHHH", 128 + len(body), 0xAF11, frames, 320, 200, 8, 0, speed)
    open(f"{folder}/{name}", "wb").write(header.ljust(128, b"\0") + body)

def flc(name, width, height):
    # One frame: a full palette of grey and a black picture, then the ring frame.
    packets = struct.pack("<HBB", 1, 0, 0) + bytes([128]) * 768
    chunk = struct.pack("<IH", 6 + len(packets), 4) + packets
    black = struct.pack("<IH", 6, 13)
    frame = struct.pack("<IHH8x", 16 + len(chunk) + len(black), 0xF1FA, 2) + chunk + black
    ring = struct.pack("<IHH8x", 16, 0xF1FA, 0)
    body = frame + ring
    header = struct.pack("<IHHHHHHI", 128 + len(body), 0xAF12, 1, width, height, 8, 3, 100)
    open(f"{folder}/{name}", "wb").write(header.ljust(128, b"\0") + body)

fli("steps.fli", 20, 14)
flc("big.flc", 1024, 768)
PYTHON

rgb_of() {  # frame k's colour as the VGA shows it, as convert names it
  local r=$((($1 * 6) % 64)) g=$((63 - $1)) b=20
  echo "srgb($(((r * 255 + 31) / 63)),$(((g * 255 + 31) / 63)),$(((b * 255 + 31) / 63)))"
}
shoot() { timeout "$(scaled 30)" xwd -silent -id "$window" | convert xwd:- "$work/shot.ppm"; }
pixel() { convert "$work/shot.ppm" -format "%[pixel:p{$1,$2}]" info:; }
size() { xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }'; }
title() { xdotool getwindowname "$window"; }
# The status line's grey text on black in the shot's last 32 rows, where the picture is not.
status_row_shown() {
  local colours
  colours=$(convert "$work/shot.ppm" -crop 1280x32+0+928 -unique-colors txt:-)
  grep -q "#AAAAAA" <<<"$colours" && grep -q "#000000" <<<"$colours"
}
middle_pixel() {
  shoot
  local geometry
  geometry=$(size)
  pixel $((${geometry%x*} / 2)) $((${geometry#*x} / 3))
}
shows_frame() { [ "$(middle_pixel)" = "$(rgb_of "$1")" ]; }
wait_for_frame() {
  wait_until 30 "frame $1 ($(rgb_of "$1")) in the middle of the window" middle_pixel \
    shows_frame "$1" || fail "frame $1 not shown"
}
title_says() { [[ "$(title)" == *"$1"* ]]; }
wait_for_title() {
  wait_until 30 "the title to say '$1'" title title_says "$1" || fail "the title never said '$1'"
}
size_is() { [ "$(size)" = "$1" ]; }
wait_for_size() {
  wait_until 30 "a window of $1" size size_is "$1" || fail "$2: the window is $(size), not $1"
}
key() { timeout "$(scaled 30)" xdotool key --delay 40 "$@"; }
start() {
  "$@" >"$work/out" 2>"$work/err" &
  app_pid=$!
  background+=("$app_pid")
  window=$(timeout "$(scaled 60)" xdotool search --sync --onlyvisible --pid "$app_pid" 2>/dev/null |
    head -n 1) || fail "no window within $(scaled 60) s ($(cat "$work/err"))"
  timeout "$(scaled 30)" xdotool windowfocus --sync "$window" || fail "cannot focus the window"
}
finish() {
  wait_until 30 "pelvano to end" "" process_gone "$app_pid" || fail "pelvano did not end"
  local code=0
  wait "$app_pid" || code=$?
  [ "$code" = 0 ] || fail "pelvano ended with $code: $(cat "$work/err")"
}

echo "--- the keys"
start "$pelvano" --window --loop "$work/steps.fli"
[ "$(size)" = 1280x960 ] || fail "a window of $(size), not 1280 x 960"
[ "$(title)" = pelvano ] || fail "the title is '$(title)' while playing"
key space
wait_for_title "paused  looping - pelvano"
paused=$(title | grep -oE 'frame [0-9]+' | awk '{ print $2 }')
if ((paused < 2 || paused > 18)); then
  key Home period period
  paused=3
  wait_for_title "frame 3 / 20"
fi
wait_for_frame "$paused"
shoot
cp "$work/shot.ppm" "$work/paused.ppm"
sleep 1  # five frames' time to move, which it must not take
shoot
cmp -s "$work/shot.ppm" "$work/paused.ppm" || fail "the picture moved while paused"
# The status line is drawn below the picture, grey on black, in the window's last rows.
status_row_shown || fail "no status line below the picture"
key period
wait_for_title "frame $((paused + 1)) / 20"
wait_for_frame $((paused + 1))
key comma comma
wait_for_title "frame $((paused - 1)) / 20"
wait_for_frame $((paused - 1))
key Home
wait_for_title "frame 1 / 20"
wait_for_frame 1
key bracketright
wait_for_title "6.4 fps (x1.25)"
key space
wait_for_frame 3
wait_for_title pelvano
[ "$(title)" = pelvano ] || fail "the title is '$(title)' once going on"
key q
finish

echo "--- the status line below the picture where SDL draws (a server without MIT-SHM)"
main_display=$DISPLAY
another_xvfb no-shm -screen 0 1280x1024x24 -extension MIT-SHM
export DISPLAY=$xvfb_display
start "$pelvano" --window --loop "$work/steps.fli"
key space
wait_for_title "paused  looping - pelvano"
shot_shows_status_row() { shoot && status_row_shown; }
wait_until 30 "the status line below the picture drawn by SDL" "" shot_shows_status_row ||
  fail "no status line below the picture drawn by SDL"
key q
finish
export DISPLAY=$main_display

echo "--- a large FLC opens a window of its size"
start "$pelvano" --window --loop "$work/big.flc"
wait_for_size 1024x768 "a 1024 x 768 FLC"
key Escape
finish

command -v openbox >/dev/null || { echo "passed (no openbox: full screen not tried)"; exit 0; }
echo "--- under a window manager: f for full screen and back, --fullscreen"
start_openbox
start "$pelvano" --window --loop "$work/steps.fli"
windowed=$(size)
key f
wait_for_size 1280x1024 "f"
key f
wait_for_size "$windowed" "f again"
key q
finish
start "$pelvano" --window --fullscreen --loop "$work/steps.fli"
wait_for_size 1280x1024 "--fullscreen"
key q
finish
echo passed
