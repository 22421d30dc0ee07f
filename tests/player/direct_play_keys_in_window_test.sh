#!/usr/bin/env bash
# Direct play's keys in a real window under Xvfb, by what the window shows: an animation whose
# every frame is one colour all over, looping: Space holds the picture and puts the status line
# in the title and below the picture, . and , show the next and the previous frame, Home frame 1,
# ] the faster pace, f full screen; and a large FLC opens a window of its own size.
# Usage: direct_play_keys_in_window_test.sh PELVANO WORK_DIR
set -euo pipefail
pelvano=$1
work=$2
source "$(dirname "$0")/window_play_harness.sh"
write_animation steps "$work/steps.fli" 20 14
write_animation black "$work/big.flc" 1024 768

rgb_of() {  # frame k's colour as the VGA shows it, as convert names it
  local r=$((($1 * 6) % 64)) g=$((63 - $1)) b=20
  echo "srgb($(((r * 255 + 31) / 63)),$(((g * 255 + 31) / 63)),$(((b * 255 + 31) / 63)))"
}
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
wait_for_playing_title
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
