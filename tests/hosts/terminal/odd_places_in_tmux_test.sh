#!/usr/bin/env bash
# pelvano where a user meets odd places: after su in another user's terminal (with and without a
# controlling terminal), in the background under timeout and killed from the shell, stopped with
# Ctrl-Z and brought back with fg, and in the usual 80 x 24 terminal, in direct play (where
# Alt+Enter is ignored) and the DOS flow; the terminal left as it was found each time.
# Usage: odd_places_in_tmux_test.sh PELVANO MAKE_ANIMATIONS
source "$(dirname "$0")/tmux_harness.sh"
pelvano="$1"
"$2" "$WORK" >/dev/null
chmod 755 "$WORK"
movie="$WORK/HELD.FLI"

# type_line LINE: LINE typed at the pane's interactive shell (job control), with the terminal's
# modes saved before and after, as run does.
type_line() {
  type_text "stty -a >$WORK/stty.before; $1; echo EXIT=\$?; stty -a >$WORK/stty.after"
  keys Enter
}

# --- After su: the terminal is root's (mode 620), opened through /dev/tty or the descriptors
# the program was given. nobody runs a copy in $WORK: the build may lie in a folder only its
# owner can enter. ------------------------------------------------------------------------------
if [[ "$(id -u)" == 0 ]]; then
  mkdir -m 755 "$WORK/programs"
  install -m 755 "$pelvano" "$WORK/programs/pelvano"
fi
copy="$WORK/programs/pelvano"
if [[ "$(id -u)" == 0 ]] && su nobody -s /bin/sh -c "test -x $copy -a -r $movie" 2>/dev/null; then
  for how in "" "setsid -w"; do
    start_pane 100 40
    run "su nobody -s /bin/sh -c \"$how $copy --loop $movie\""
    wait_for_picture || fail "su nobody ($how): no picture"
    keys q
    expect_exit 0
  done
else
  echo "SKIP: su nobody: not root, or nobody cannot reach $WORK (a temporary folder inside a private one?)"
fi

# --- In the background: stopped by the terminal, then ended by timeout's SIGTERM, or by kill --
start_pane 100 40
type_line "timeout 5 $pelvano --loop $movie & wait \$!"
# timeout's own code for a command it ended.
expect_exit 124
[[ -z "$(pid_of "$pelvano --loop $movie")" ]] || fail "pelvano outlived timeout"

start_pane 100 40
type_line "$pelvano --loop $movie & sleep 1; kill %1; sleep 1; wait \$!"
expect_exit 143

# --- Ctrl-Z: the terminal given back while stopped; fg redraws; q ends as usual ---------------
start_pane 100 40
type_text "stty -a >$WORK/stty.before; $pelvano --loop $movie"
keys Enter
wait_for_picture
keys C-z
wait_for "Stopped"
[[ "$(tm display -p '#{alternate_on}')" == 0 ]] || fail "Ctrl-Z: still on the alternate screen"
[[ "$(tm display -p '#{cursor_flag}')" == 1 ]] || fail "Ctrl-Z: the cursor left hidden"
type_text "fg; echo EXIT=\$?; stty -a >$WORK/stty.after"
keys Enter
wait_for_picture
keys q
expect_exit 0

# --- An 80 x 24 terminal: direct play, and the DOS flow's menu and prompt --------------------
start_pane 80 24
run "$pelvano --loop $movie"
wait_for_picture
# Alt+Enter (ESC CR), a window's full-screen key, is no Esc here: the playback goes on.
keys -H 1b 0d
wait_for_keys_taken
# A moment to end, which it must not take.
sleep 0.5
[[ -n "$(pid_of "$pelvano --loop $movie")" ]] || fail "Alt+Enter ended the playback"
keys q
expect_exit 0

printf '1\r\n' >"$WORK/PELVANO.CFG"
start_pane 80 24
run "$pelvano"
wait_for "X - Exit Pelvano v1.20"
keys 1
wait_for "Enter The FileName [No .FLI] :"
type_text "held"
keys Enter
wait_for_picture
keys Space
wait_for "X - Exit Pelvano v1.20"
keys x
expect_exit 0
expect_screen "Pelvano v1.20 By:"

finish
