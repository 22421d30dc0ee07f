#!/usr/bin/env bash
# pelvano and setup in tmux where nothing reads keys: two Ctrl-C end them at once, leaving the
# terminal as it was found.
# Usage: ways_out_in_tmux_test.sh PELVANO SETUP MAKE_ANIMATIONS
source "$(dirname "$0")/tmux_harness.sh"
pelvano="$1"
setup="$2"
"$3" "$WORK" >/dev/null
printf '2\r\n' >"$WORK/PELVANO.CFG"

# --- Two Ctrl-C during a play-once playback of seven seconds a frame --------------------------
start_pane 100 40
run "$pelvano"
wait_for "X - Exit Pelvano v1.20" 20
keys 1
wait_for "Enter The FileName [No .FLI] :"
type_text "slow"
keys Enter
sleep 1
keys C-c
sleep 0.3
keys C-c
expect_exit 255

# --- One Ctrl-C keeps its meaning: the playback goes on, the next key prompt ends the program --
start_pane 100 40
run "$pelvano"
wait_for "X - Exit Pelvano v1.20" 20
keys 1
wait_for "Enter The FileName [No .FLI] :"
type_text "slow"
keys Enter
sleep 1
keys C-c
sleep 2.5
keys C-c
sleep 1
pid="$(pid_of "$pelvano")"
[[ -n "$pid" ]] || fail "two Ctrl-C more than two seconds apart ended the playback"

# --- setup during its intro (a slow one) ------------------------------------------------------
mkdir -p "$WORK/setup"
cp "$WORK/SLOW.FLI" "$WORK/setup/OXTA.DAT"
start_pane 100 40
run "cd setup && $setup"
sleep 1.5
keys C-c C-c
expect_exit 255
[[ -e "$WORK/setup/PELVANO.CFG" ]] && fail "setup wrote PELVANO.CFG"

finish
