#!/usr/bin/env bash
# The terminal host in tmux, on a program of its own: glyphs and colours, typed text, every key
# encoding, the picture, a wide FLC, resizing, speed 0, and each way out leaving the terminal as it
# was found.
# Usage: terminal_host_check_test.sh CHECK_PROGRAM MAKE_ANIMATIONS
source "$(dirname "$0")/tmux_harness.sh"
check="$1"
"$2" "$WORK" >/dev/null

# --- Keys, text and a normal end --------------------------------------------------------------
start_pane 100 40
run "$check"
wait_for "Word:"
expect_screen "Glyphs: ☺☻♥░▒▓█╔═╗ ¢ß"
if ! grep -q $'\e\\[[0-9;]*44m.*Terminal check' <<<"$(tm capture-pane -p -e)"; then
  fail "the title is not on blue"
fi
type_text "hellp"
keys BSpace
type_text "o"
keys Enter
wait_for "You typed: hello"
keys Space
# The picture: half blocks in colour.
wait_for_picture || fail "no picture colours"
wait_for "Keys:"
keys Up Down Left Right Home End PPage NPage IC DC F1 F5 F10 BSpace Tab Enter
type_text "aZ é"
wait_for "key 82 00"
expect_screen "key 00 48 key 00 50 key 00 4B key 00 4D key 00 47 key 00 4F key 00 49 key 00 51"
expect_screen "key 00 52 key 00 53 key 00 3B key 00 3F key 00 44 key 08 0E key 09 0F key 0D 1C"
expect_screen "key 61 1E key 5A 2C key 20 39 key 82 00"
# Raw escape sequences in the other common forms, as another terminal would send them.
keys -H 1b 4f 41 1b 5b 31 7e 1b 5b 34 7e 1b 5b 31 3b 35 43 1b 4f 50 1b 5b 31 31 7e 7f
wait_for "key 00 48 key 00 47 key 00 4F key 00 4D key 00 3B key 00 3B key 08 0E"
# Shrunk below the text screen and grown again: the whole screen comes back.
tm resize-window -x 60 -y 20
sleep 0.3  # a moment at the small size; what is checked is that all of it comes back
tm resize-window -x 100 -y 40
wait_for "key 00 4F key 00 49 key 00 51"
keys Escape
expect_exit 0
# What the program left on its text screen stays on the main screen, in its colours.
expect_screen "Goodbye ☺"
if ! grep -q $'\e\\[[0-9;]*40mKeys:' <<<"$(tm capture-pane -p -e)"; then
  fail "what was left on the screen is not in its colours"
fi

# --- Standard output into a file: what was left on the screen, as plain text ------------------
start_pane 100 40
run "$check >$WORK/left.txt"
wait_for "Word:"
keys Enter Space
wait_for "Keys:"
keys Escape
expect_exit 0
grep -q "Goodbye ☺" "$WORK/left.txt" || fail "nothing left in the file: $(cat "$WORK/left.txt")"
if grep -q $'\e' "$WORK/left.txt"; then fail "escape sequences in the file"; fi

# --- A wide FLC: square pixels, and its own 8-bit colours --------------------------------------
EXTRA_ENV="COLORTERM=truecolor" start_pane 100 40
run "$check --graphics=blocks"
wait_for "Word:"
type_text "flc"
keys Enter Space
wait_for_match '2;129;66;195' -e || fail "the FLC's colour 81 42 C3 is not shown as it is stored"
shot="$(tm capture-pane -p -e)"
grep -qE '2;254;253;12[89]m' <<<"$shot" || fail "the FLC's colour FE FD 80 is not shown as it is stored"
# 640 x 160 is 4:1: about 13 rows of cells twice as tall as wide, where 4:3 would take 38.
picture_rows="$(grep -c '2;129;66;195' <<<"$shot" || true)"
((picture_rows >= 8 && picture_rows <= 16)) || fail "the 4:1 picture takes $picture_rows rows"
keys Space
wait_for "Keys:"
keys Escape
expect_exit 0

# --- A run-time error during the picture ------------------------------------------------------
start_pane 100 40
run "$check"
wait_for "Word:"
type_text "error"
keys Enter Space
expect_exit 100
if ! grep -qE '^Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\.$' <<<"$(screen)"; then
  fail "no run-time error line"
  screen >&2
fi

# --- Ctrl-C is Ctrl-Break ---------------------------------------------------------------------
start_pane 100 40
run "$check"
wait_for "Word:"
keys Enter Space
wait_for "Keys:"
keys a C-c
expect_exit 255
expect_screen "^C"

# --- Signals, during the picture --------------------------------------------------------------
for signal in TERM HUP INT QUIT; do
  start_pane 100 40
  run "$check"
  wait_for "Word:"
  type_text "loop"
  keys Enter Space
  wait_for_picture || fail "SIG$signal: no picture"
  pid="$(pid_of "$check")"
  if [[ -z "$pid" ]]; then
    fail "SIG$signal: the program is not running"
    continue
  fi
  kill -s "$signal" "$pid"
  # The shell gives 128 + the signal's number for a program the signal ended.
  expect_exit "$((128 + $(kill -l "$signal")))"
done

# --- The terminal goes away while SIGHUP is ignored: the program ends rather than wait for ever -
start_pane 100 40
type_text "trap '' HUP; exec $check"
keys Enter
wait_for "Word:"
pid="$(pid_of "$check")"
tm kill-server
[[ -n "$pid" ]] || fail "the program is not running"
[[ -z "$pid" ]] || wait_until 30 "the program ($pid) to end with its terminal" "" \
  process_gone "$pid" || fail "the program outlived its terminal"

# --- Speed 0: every frame is held long enough to be seen -------------------------------------
# ZERO.FLI's 60 frames differ from each other, and its ring frame from the last.
start_pane 80 25
run "$check --play=$WORK/ZERO.FLI --statistics=$WORK/zero.statistics"
expect_exit 0
shown=$(awk '/^picture_updates/ {print $2}' "$WORK/zero.statistics")
echo "speed 0: $shown of 60 changed pictures sent"
# Without the hold a few are; a terminal that is slow to take one now and then drops it.
((shown >= 50)) || fail "only $shown of ZERO.FLI's 60 changed pictures were sent"

# --- Fewer cells than the text screen has: the part that keeps the cursor in view -------------
start_pane 60 3
run "$check"
wait_for "Word:"
expect_screen "Terminal check"
type_text "ok"
keys Enter
# The cursor goes on below the first three rows: the part shown follows it.
wait_for "Press a key for the picture"
if grep -qF "Terminal check" <<<"$(screen)"; then fail "the part shown did not follow the cursor"; fi
keys Space
wait_for_picture
wait_for "Keys:"
keys Escape
expect_exit 0

finish
