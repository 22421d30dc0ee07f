#!/usr/bin/env bash
# pelvano and setup in tmux where nothing reads keys: two Ctrl-C end them at once, one keeps its
# meaning for the next key read, SIGTERM, SIGHUP and other signals end them as the sender meant;
# the terminal is always left as it was found.
# Usage: ways_out_in_tmux_test.sh PELVANO SETUP MAKE_ANIMATIONS
source "$(dirname "$0")/tmux_harness.sh"
pelvano="$1"
setup="$2"
"$3" "$WORK" >/dev/null
printf '2\r\n' >"$WORK/PELVANO.CFG"
mkdir -p "$WORK/setup" "$WORK/setup-pause"
cp "$WORK/SLOW.FLI" "$WORK/setup/OXTA.DAT"
cp "$WORK/PAUSE.FLI" "$WORK/setup-pause/OXTA.DAT"

# play_once NAME: pelvano from its menu, playing NAME once.
play_once() {
  start_pane 100 40
  run "$pelvano"
  wait_for "X - Exit Pelvano v1.20"
  keys 1
  wait_for "Enter The FileName [No .FLI] :"
  type_text "$1"
  keys Enter
  wait_for_picture
}

# setup_intro FOLDER: setup from FOLDER, its intro on the screen.
setup_intro() {
  start_pane 100 40
  run "cd $1 && $setup"
  wait_for_picture
}

# --- Two Ctrl-C during a play-once playback of seven seconds a frame, and during setup's intro -
play_once slow
keys C-c
sleep 0.3  # two presses, not one read: a gap well inside the two seconds
keys C-c
expect_exit 255

setup_intro setup
keys C-c C-c
expect_exit 255
[[ -e "$WORK/setup/PELVANO.CFG" ]] && fail "setup wrote PELVANO.CFG"

# --- One Ctrl-C keeps its meaning: the playback goes on, the next key read ends the program ---
# The gap is timed from the moment the program read the first press, and is a second and a half
# longer than the two seconds: tmux hands a key to the terminal after send-keys has returned, so
# on a loaded machine "read" can be seen before the key has even come. That it then ends only at
# the next key read, after the playback, shows in "^C"; while the playback (three frames of nearly
# three seconds, 8.4 s) lasts, the program is seen to go on, too.
play_once pause
playback_began=$(now_ms)
keys C-c
wait_for_keys_taken
sleep 3.5
keys C-c
wait_for_keys_taken
# A moment to end, which it must not take.
sleep 0.5
if (($(now_ms) - playback_began < 7000)); then  # seen at its first frame, a moment late
  [[ -n "$(pid_of "$pelvano")" ]] || fail "two Ctrl-C more than two seconds apart ended the playback"
else
  echo "(the playback had had its time before the second Ctrl-C was read: \"^C\" tells)"
fi
expect_exit 255
expect_screen "^C"

setup_intro setup-pause
keys C-c
expect_exit 255
expect_screen "^C"
[[ -e "$WORK/setup-pause/PELVANO.CFG" ]] && fail "setup wrote PELVANO.CFG after Ctrl-C"

# --- SIGTERM, SIGHUP and any other signal that ends a program: 128 + the signal's number -------
while read -r program signal; do
  if [[ "$program" == pelvano ]]; then play_once slow; else setup_intro setup; fi
  pid="$(pid_of "${!program}")"
  [[ -n "$pid" ]] || fail "$program is not running"
  kill -s "$signal" "$pid"
  expect_exit "$((128 + $(kill -l "$signal")))"
done <<'CASES'
pelvano TERM
pelvano HUP
pelvano USR1
setup TERM
setup HUP
setup ALRM
CASES

finish
