# shellcheck shell=bash
# What the journeys of direct play in a real window share: an X server of their own (the caller
# sets $work first), pelvano started with its window found and focused, keys typed into it,
# screenshots, and its title and size waited for on the shared deadlines.
source "$(dirname "${BASH_SOURCE[0]}")/../hosts/x_journey.sh"
unset SDL_VIDEODRIVER

# write_animation KIND FILE ...: a test animation (see write_test_animations.py).
write_animation() { python3 "$(dirname "${BASH_SOURCE[0]}")/write_test_animations.py" "$@"; }

# shoot: a screenshot of the window in $work/shot.ppm; pixel X Y: the colour there.
shoot() { timeout "$(scaled 30)" xwd -silent -id "$window" | convert xwd:- "$work/shot.ppm"; }
pixel() { convert "$work/shot.ppm" -format "%[pixel:p{$1,$2}]" info:; }
size() { xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }'; }
title() { xdotool getwindowname "$window"; }
key() { timeout "$(scaled 30)" xdotool key --delay 40 "$@"; }

title_says() { [[ "$(title)" == *"$1"* ]]; }
wait_for_title() {
  wait_until 30 "the title to say '$1'" title title_says "$1" || fail "the title never said '$1'"
}
# The title while playing is the program's name alone (the paused one ends with it too).
title_is() { [ "$(title)" = "$1" ]; }
wait_for_playing_title() {
  wait_until 30 "the title to be 'pelvano' (playing)" title title_is pelvano ||
    fail "the title never became 'pelvano'"
}
size_is() { [ "$(size)" = "$1" ]; }
wait_for_size() {
  wait_until 30 "a window of $1" size size_is "$1" || fail "$2: the window is $(size), not $1"
}

# start PROGRAM ARGUMENT...: runs it in the background, its output in $work/out and err, its
# process in $app_pid and its window, once visible, focused in $window.
start() {
  "$@" >"$work/out" 2>"$work/err" &
  app_pid=$!
  background+=("$app_pid")
  window=$(timeout "$(scaled 60)" xdotool search --sync --onlyvisible --pid "$app_pid" 2>/dev/null |
    head -n 1) || fail "no window within $(scaled 60) s ($(cat "$work/err"))"
  timeout "$(scaled 30)" xdotool windowfocus --sync "$window" || fail "cannot focus the window"
}

# finish [CODE]: until pelvano has ended, with exit code CODE (0 unless told).
finish() {
  wait_until 30 "pelvano to end" "" process_gone "$app_pid" || fail "pelvano did not end"
  local code=0
  wait "$app_pid" || code=$?
  [ "$code" = "${1:-0}" ] || fail "pelvano ended with $code, not ${1:-0}: $(cat "$work/err")"
}
