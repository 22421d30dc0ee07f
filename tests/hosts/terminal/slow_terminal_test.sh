#!/usr/bin/env bash
# The terminal host on a slow link: a pane whose output is let through at 64 KiB a second, a
# tenth of what pictures changing every pixel 70 times a second take. The program must keep its
# time and drop pictures rather than queue them, and end on schedule.
# Usage: slow_terminal_test.sh CHECK_PROGRAM
source "$(dirname "$0")/tmux_harness.sh"
check="$1"
link="$(dirname "$0")/slow_link.py"

start_pane 100 40
run "python3 $link 65536 $check --statistics=$WORK/statistics"
wait_for "Word:" 60
type_text "heavy"
keys Enter Space
wait_for "Keys:" 60
keys Escape
expect_exit 0

seconds=$(awk '/^heavy_seconds/ {print $2}' "$WORK/statistics")
sent=$(awk '/^picture_updates/ {print $2}' "$WORK/statistics")
dropped=$(awk '/^pictures_dropped/ {print $2}' "$WORK/statistics")
echo "210 frames in $seconds s: $sent pictures sent, $dropped dropped"
# Three seconds of frames: never sooner. Keeping time on the slow link is shown by what was
# dropped below, not by the wall clock, which a busy machine stretches.
awk -v s="$seconds" 'BEGIN { exit !(s > 2.9) }' || fail "the frames took only $seconds s"
# At 64 KiB a second only a few whole pictures get through; the others are dropped, not queued.
((sent < 40)) || fail "$sent pictures were sent: none was dropped"
((dropped > 100)) || fail "only $dropped pictures were dropped"
finish
