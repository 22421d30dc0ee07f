#!/usr/bin/env bash
# The tools' progress line in tmux, on work that takes longer than a second: img2fli coding large
# frames of noise, fli2gif writing to a pipe that is read slowly. The line shows the frames done of
# all, the share, the rate and the time left, stays one line drawn over itself, and is gone when
# the program ends; with standard error in a file, nothing of it is written.
# Usage: progress_in_tmux_test.sh IMG2FLI FLI2GIF FLI2PNG
source "$(dirname "$0")/../hosts/terminal/tmux_harness.sh"
img2fli="$1"
fli2gif="$2"
fli2png="$3"

# Frames of grey noise (palette-indexed, so each holds 256 colours at the most).
noise() {
  ffmpeg -v error -f lavfi -i "nullsrc=s=$1:r=10,geq=lum='random(1)*255':cb=128:cr=128" \
    -frames:v "$2" -vf format=pal8 "$WORK/$3%02d.png"
}
noise 2048x2048 16 big
noise 512x512 16 small
"$img2fli" "$WORK"/small*.png "$WORK/small.flc" 2>/dev/null

LINE='(img2fli|fli2gif|fli2png): frame [0-9]+ of 16  [0-9]+ %  [0-9.]+ frames/s  [0-9]+:[0-9]{2} left'
# A reader that takes its time: 64 KiB every 50 ms, whatever the machine.
SLOW_READER='while (($(dd bs=65536 count=1 iflag=fullblock status=none | wc -c) > 0)); do sleep 0.05; done'

# shown_then_gone PROGRAM SECONDS: the line was drawn while PROGRAM worked, one line, and it is
# gone once PROGRAM has ended, which it does within SECONDS (scaled). The line comes a second
# into the work.
shown_then_gone() {
  wait_until 60 "$1's progress line" screen pane_matches "${LINE/(img2fli|fli2gif|fli2png)/$1}" ||
    missed
  if (($(screen | grep -cE "$LINE") != 1)); then fail "$1's progress is not one line"; screen >&2; fi
  wait_for "EXIT=0" "$2"
  if screen | grep -qE "frames/s|$1: frame"; then fail "$1 left its progress line"; screen >&2; fi
}

start_pane 100 30
tm pipe-pane -o "cat >> $WORK/pane.log"
run "$img2fli $WORK/big*.png $WORK/big.flc"
shown_then_gone img2fli 120  # some 5 s on an idle machine
# Drawn over itself: each redraw starts at the line's start and erases what was there.
if ! grep -qE $'\r\e\\[Kimg2fli: frame [0-9]+ of 16' "$WORK/pane.log"; then
  fail "img2fli's line is not drawn over itself"
fi

start_pane 100 30
run "$fli2gif $WORK/small.flc - | { $SLOW_READER; }"
shown_then_gone fli2gif 60  # some 2 s, most of it the reader's

start_pane 100 30
run "$fli2png $WORK/small.flc $WORK/pngs"
wait_for "EXIT=0"
if screen | grep -qE "frames/s|fli2png: frame"; then fail "fli2png left its progress line"; fi

# Standard error in a file: only messages go there, none of a progress line.
start_pane 100 30
run "$fli2gif $WORK/small.flc - 2>$WORK/errors | { $SLOW_READER; }"
wait_for "EXIT=0" 60
if [[ -s "$WORK/errors" ]]; then fail "fli2gif wrote to a file: $(od -c "$WORK/errors" | head -3)"; fi
finish
