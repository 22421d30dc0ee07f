#!/usr/bin/env bash
# What direct play shows in a terminal beside the picture, in tmux at 80 x 25: the picture keeps
# its rows whether the status line shows or not, the line fits the width with a long name
# shortened, fifty . sent at once step fifty frames, ] says what it did on the last row for a
# moment, and ? shows the keys.
# Usage: direct_play_screen_in_tmux_test.sh PELVANO
source "$(dirname "$0")/../hosts/terminal/tmux_harness.sh"
pelvano="$1"

name="a-film-whose-name-goes-on-far-longer-than-any-status-line-can-hold.fli"
python3 "$(dirname "$0")/write_test_animations.py" steps "$WORK/$name" 150 14

# The rows the picture takes: those with a colour of its own behind the half blocks.
picture_rows() { tm capture-pane -p -e | grep -cE $'\e\\[[0-9;]*48;[25];'; }
last_row_blank() { [ -z "$(screen | tail -1 | tr -d ' ')" ]; }

EXTRA_ENV="COLORTERM=truecolor" start_pane 80 25
run "cd $WORK && $pelvano --loop --graphics=blocks $name 2>$WORK/err"
wait_for_picture
playing_rows=$(picture_rows)
keys Space
wait_for "paused  looping"
[ "$(picture_rows)" = "$playing_rows" ] ||
  fail "the picture took $playing_rows rows playing, $(picture_rows) with the status line"
line=$(screen | tail -1 | sed 's/ *$//')
((${#line} <= 80)) || fail "the status line is ${#line} characters wide: $line"
[[ "$line" == a-film*...*.fli\ \ frame\ *\ /\ 150*paused\ \ looping ]] ||
  fail "the status line is not the shortened name, the frame and the flags: $line"

keys Home
wait_for "frame 1 / 150"
keys $(printf '. %.0s' $(seq 50))
wait_for "frame 51 / 150"

keys Space
wait_until 30 "the status line to go, playing" screen last_row_blank || missed
keys ]
wait_for "speed x1.25  6.4 fps"
# About a second and a half later it goes, and the picture has kept its rows.
wait_until 30 "the message after ] to go" screen last_row_blank || missed
[ "$(picture_rows)" = "$playing_rows" ] || fail "after the message the picture has $(picture_rows) rows"

keys ?
wait_for "Space        pause / play"
wait_for "q            end"
keys ?
wait_for_picture
keys q
expect_exit 0
[[ ! -s "$WORK/err" ]] || fail "standard error: $(cat "$WORK/err")"
finish
