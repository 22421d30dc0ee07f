#!/usr/bin/env bash
# pelvano and pelvano-setup in tmux, as a person uses them: pelvano-setup writing each answer, the
# player's whole journey, a configuration it does not accept, and an animation cut short.
# Usage: programs_in_tmux_test.sh PELVANO PELVANO_SETUP MAKE_ANIMATIONS
source "$(dirname "$0")/tmux_harness.sh"
pelvano="$1"
setup="$2"
"$3" "$WORK" >/dev/null

config_is() {
  local want="$1" got
  got="$(od -An -c "$WORK/PELVANO.CFG" | tr -s ' ')"
  if [[ "$got" != " $want" ]]; then fail "PELVANO.CFG holds '$got', not '$want'"; fi
}

# The pane's row (1-based) from a column (1-based) on.
row_from() { screen | sed -n "$1p" | cut -c"$2"-; }

# --- pelvano-setup: each answer as typed ------------------------------------------------------
while IFS='|' read -r typed stored; do
  start_pane 100 40
  run "$setup"
  wait_for "           2 - Play Once, then quit"
  expect_screen "Play Type: 1 - Keep Playing Till Key-Pressed"
  if [[ -n "$typed" ]]; then type_text "$typed"; fi
  keys Enter
  expect_exit 0
  config_is "$stored"
  # The prompt and the answer stay on the main screen.
  expect_screen "Play Type: 1 - Keep Playing Till Key-Pressed"
  expect_screen ":${typed}"
done <<'CASES'
1|1 \r \n
2|2 \r \n
12|1 \r \n
q|q \r \n
|\r \n
CASES

# --- pelvano: a configuration it does not accept ----------------------------------------------
rm -f "$WORK/PELVANO.CFG"
start_pane 100 40
run "$pelvano"
expect_exit 2
expect_screen "Invalid Config File, Please Run Setup.Exe"

printf '3\r\n' >"$WORK/PELVANO.CFG"
start_pane 100 40
run "$pelvano"
expect_exit 2
expect_screen "Invalid Config File, Please Run Setup.exe"

# --- pelvano: the whole journey, playing until a key ------------------------------------------
printf '1\r\n' >"$WORK/PELVANO.CFG"
EXTRA_ENV="COLORTERM=truecolor" start_pane 100 40
run "$pelvano"
wait_for "X - Exit Pelvano v1.20" 20
# The menu's items at column 25 of rows 10-12, the bar (white) on the first.
[[ "$(row_from 10 25)" == "1 - Play FLi File "* ]] || fail "menu row 10: $(row_from 10 25)"
[[ "$(row_from 11 25)" == "2 - Pelvano Info "* ]] || fail "menu row 11: $(row_from 11 25)"
[[ "$(row_from 12 25)" == "X - Exit Pelvano v1.20 "* ]] || fail "menu row 12: $(row_from 12 25)"
grep -q $'\e\\[97m1 - Play FLi File' <<<"$(tm capture-pane -p -e)" || fail "the bar is not white"
keys 1
wait_for "Enter The FileName [No .FLI] :"
type_text "movie"
keys Enter
# The picture, in direct colour: the bar of the animation is white.
tries=100
until grep -q $'48;2;255;255;255' <<<"$(tm capture-pane -p -e)" || ((--tries == 0)); do
  sleep 0.05
done
((tries > 0)) || fail "no picture in direct colour"
keys Escape
wait_for "X - Exit Pelvano v1.20" 10
keys 2
wait_for "Hit Any Key"
expect_screen "Pelvano v1.20"
keys Space
wait_for "X - Exit Pelvano v1.20" 10
keys x
expect_exit 0
grep -qE '^Pelvano v1\.20 By: .+\[.+\]$' <<<"$(screen)" || fail "no credits line on the main screen"

# --- pelvano: an animation cut short ----------------------------------------------------------
printf '2\r\n' >"$WORK/PELVANO.CFG"
start_pane 100 40
run "$pelvano"
wait_for "X - Exit Pelvano v1.20" 20
keys 1
wait_for "Enter The FileName [No .FLI] :"
type_text "cut"
keys Enter
expect_exit 100
grep -qE '^Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\.$' <<<"$(screen)" ||
  fail "no run-time error line"

finish
