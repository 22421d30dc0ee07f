#!/usr/bin/env bash
# Direct play's keys in tmux, by what they show: an animation whose every frame is one colour all
# over, looping in half blocks: Space holds the picture, . and , show the next and the previous
# frame, Home frame 1, the speed keys change the frame rate the status line tells, Space goes on,
# q ends; then a folder played in name order, an animation from standard input, and --info.
# Usage: direct_play_keys_in_tmux_test.sh PELVANO
source "$(dirname "$0")/../hosts/terminal/tmux_harness.sh"
pelvano="$1"

# steps.fli: 20 frames of 14 jiffies (0.2 s); frame k shows colour 1 as (6k mod 64, 63 - k, 20).
python3 - "$WORK" <<'PYTHON'
import struct, sys
folder = sys.argv[1]

def animation(name, frames, speed, ring=True, first=1):
    def palette(k):
        colour = bytes(((k * 6) % 64, 63 - k % 64, 20))
        packets = struct.pack("<HBB", 1, 1, 1) + colour
        return struct.pack("<IH", 6 + len(packets), 11) + packets
    picture = struct.pack("<IH", 6 + 64000, 16) + bytes([1]) * 64000
    first_record = palette(first) + picture
    records = [struct.pack("<IHH8x", 16 + len(first_record), 0xF1FA, 2) + first_record]
    for k in range(first + 1, first + frames):
        records.append(struct.pack("<IHH8x", 16 + 13, 0xF1FA, 1) + palette(k))
    if ring:
        records.append(struct.pack("<IHH8x", 16 + 13, 0xF1FA, 1) + palette(first))
    body = b"".join(records)
    header = struct.pack("<IHHHHHHH", 128 + len(body), 0xAF11, frames, 320, 200, 8, 0, speed)
    with open(f"{folder}/{name}", "wb") as out:
        out.write(header.ljust(128, b"\0") + body)

animation("steps.fli", 20, 14)
import os
os.makedirs(f"{folder}/films", exist_ok=True)
# Each film of one frame, its colour telling which: 2 before 10, notes skipped.
animation("films/10.fli", 1, 2, first=30)
animation("films/2.fli", 1, 2, first=20)
animation("films/1.FLC.fli", 1, 2, first=10)
open(f"{folder}/films/notes.txt", "w").write("not an animation\n")
PYTHON

# The SGR of frame k's colour as the VGA shows it.
colour_of() {
  local r=$((($1 * 6) % 64)) g=$((63 - $1)) b=20
  echo "48;2;$(((r * 255 + 31) / 63));$(((g * 255 + 31) / 63));$(((b * 255 + 31) / 63))"
}
shows_colour() { grep -qF -- "$(colour_of "$1")" <<<"$(tm capture-pane -p -e)"; }
wait_for_frame() {
  wait_until 30 "frame $1 ($(colour_of "$1"))" screen shows_colour "$1" || missed
}
# The frame the status line tells.
status_frame() { grep -oE 'frame [0-9]+ / 20' <<<"$(screen)" | head -1 | awk '{ print $2 }'; }

EXTRA_ENV="COLORTERM=truecolor" start_pane 100 40
run "$pelvano --loop --graphics=blocks $WORK/steps.fli 2>$WORK/err"
wait_for_picture
keys Space
wait_for "paused  looping"
paused="$(status_frame)"
wait_for_frame "$paused"
before="$(tm capture-pane -p -e)"
sleep 1  # five frames' time to move, which it must not take
[[ "$(tm capture-pane -p -e)" == "$before" ]] || fail "the picture moved while paused"
# Frames 1 and 20 have neighbours on one side only: the test is of the middle.
if ((paused == 1 || paused >= 19)); then keys Home . .; paused=3; wait_for "frame 3 / 20"; fi
keys .
wait_for "frame $((paused + 1)) / 20"
wait_for_frame $((paused + 1))
keys , ,
wait_for "frame $((paused - 1)) / 20"
wait_for_frame $((paused - 1))
keys Home
wait_for "frame 1 / 20"
wait_for_frame 1
# The status line has the last row; the picture keeps the rows above it.
status_line="steps.fli  frame 1 / 20  0:00.0 / 0:03.9  5.1 fps  paused  looping"
[[ "$(screen | tail -1)" == *"$status_line"* ]] ||
  fail "the last row is not the status line: $(screen | tail -1)"
keys ]
wait_for "6.4 fps (x1.25)"
keys [ [
wait_for "4.1 fps (x0.80)"
keys BSpace
wait_for "5.1 fps  paused"
keys Space
# Moving again: the status line goes with the pause, and the frames go on.
wait_for_frame 3
[[ -z "$(screen | tail -1 | tr -d ' ')" ]] || fail "status line left: $(screen | tail -1)"
keys i
wait_for "looping"
keys q
expect_exit 0
[[ ! -s "$WORK/err" ]] || fail "standard error: $(cat "$WORK/err")"

# A folder plays its animations in name order, numbers as numbers; - reads standard input.
EXTRA_ENV="COLORTERM=truecolor" start_pane 100 40
run "$pelvano --graphics=blocks --loop $WORK/films - <$WORK/steps.fli 2>$WORK/err"
wait_for_frame 10
keys n
wait_for_frame 20
keys n
wait_for_frame 30
keys n
wait_for_picture
keys Space
wait_for "paused  looping"
expect_screen "-  frame 1 / 20"
keys p
wait_for_frame 30
keys q
expect_exit 0
[[ ! -s "$WORK/err" ]] || fail "standard error: $(cat "$WORK/err")"

# An FLC of speed 0: each of its frames stands for one refresh on the screen, none is lost.
python3 - "$WORK/fast.flc" <<'PYTHON'
import struct, sys
records = []
for k in range(28):  # 27 frames and the ring frame, each a colour of its own
    packets = struct.pack("<HBB", 1, 1, 1) + bytes(((k % 27) * 9, 255 - k % 27, 30))
    chunks = struct.pack("<IH", 6 + len(packets), 4) + packets
    if k == 0:
        chunks += struct.pack("<IH", 6 + 160 * 100, 16) + bytes([1]) * (160 * 100)
    records.append(struct.pack("<IHH8x", 16 + len(chunks), 0xF1FA, 2 if k == 0 else 1) + chunks)
body = b"".join(records)
header = struct.pack("<IHHHHHHI", 128 + len(body), 0xAF12, 27, 160, 100, 8, 3, 0)
open(sys.argv[1], "wb").write(header.ljust(128, b"\0") + body)
PYTHON
EXTRA_ENV="COLORTERM=truecolor PELVANO_TERMINAL_STATISTICS=1" start_pane 100 40
run "$pelvano --graphics=blocks $WORK/fast.flc 2>$WORK/err"
expect_exit 0
# A terminal still taking an update makes the host skip a picture (a busy machine); else none
# may be lost.
if ! grep -qE "26 pictures sent, [0-9]+ bytes of pictures, 0 dropped" "$WORK/err" &&
  grep -q " 0 updates held back" "$WORK/err"; then
  fail "frames of a speed-0 FLC were lost: $(cat "$WORK/err")"
fi

mkdir "$WORK/none"
start_pane 100 40
run "$pelvano $WORK/none 2>$WORK/err"
expect_exit 1
[[ "$(cat "$WORK/err")" == "pelvano: $WORK/none: no FLI or FLC files in it" ]] ||
  fail "standard error: $(cat "$WORK/err")"

finish
