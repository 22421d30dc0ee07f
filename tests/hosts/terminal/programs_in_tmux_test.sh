#!/usr/bin/env bash
# pelvano and pelvano-setup in tmux, as a person uses them: pelvano-setup writing each answer, the
# player's whole journey (with a read-only animation), a configuration it does not accept, an
# animation cut short, names that are no regular files, pelvano-setup on a full disk, and both on a
# read-only mount.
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
chmod a-w "$WORK/MOVIE.FLI"  # read-only: nothing is written to an animation, so it plays
EXTRA_ENV="COLORTERM=truecolor" start_pane 100 40
run "$pelvano"
wait_for "X - Exit Pelvano v1.20"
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
wait_for_match '48;2;255;255;255' -e
keys Escape
wait_for "X - Exit Pelvano v1.20"
keys 2
wait_for "Hit Any Key"
expect_screen "Pelvano v1.20"
keys Space
wait_for "X - Exit Pelvano v1.20"
keys x
expect_exit 0
grep -qE '^Pelvano v1\.20 By: .+\[.+\]$' <<<"$(screen)" || fail "no credits line on the main screen"

# --- pelvano: an animation cut short: what it holds is shown, then the menu is back ------------
printf '2\r\n' >"$WORK/PELVANO.CFG"
start_pane 100 40
run "$pelvano"
wait_for "X - Exit Pelvano v1.20"
keys 1
wait_for "Enter The FileName [No .FLI] :"
type_text "cut"
keys Enter
wait_for "X - Exit Pelvano v1.20"
keys x
expect_exit 0
if grep -q "Runtime error" <<<"$(screen)"; then fail "a run-time error for a file cut short"; fi

# --- pelvano: names that are no regular files are passed over at once -------------------------
mkfifo "$WORK/fifo.fli"
mkdir "$WORK/dir.fli"
python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$WORK/sock.fli"
mv "$WORK/OXTA.DAT" "$WORK/OXTA.KEEP"
ln -s /dev/zero "$WORK/OXTA.DAT"  # an intro that never ends, were it read
start_pane 100 40
run "timeout --foreground $(scaled 120) $pelvano"
wait_for "X - Exit Pelvano v1.20"
for name in fifo dir sock; do
  keys 1
  wait_for "Enter The FileName [No .FLI] :"
  type_text "$name"
  keys Enter
  wait_for "X - Exit Pelvano v1.20"
done
keys x
expect_exit 0
rm "$WORK/OXTA.DAT"
mv "$WORK/OXTA.KEEP" "$WORK/OXTA.DAT"

mv "$WORK/PELVANO.CFG" "$WORK/PELVANO.KEEP"
mkfifo "$WORK/PELVANO.CFG"
start_pane 100 40
run "timeout --foreground $(scaled 120) $pelvano"
expect_exit 2
expect_screen "Invalid Config File, Please Run Setup.Exe"
rm "$WORK/PELVANO.CFG"
mv "$WORK/PELVANO.KEEP" "$WORK/PELVANO.CFG"

# --- setup on a full disk: the old PELVANO.CFG is kept, byte for byte --------------------------
full="$WORK/full"
mkdir "$full"
if mount -t tmpfs -o size=64k tmpfs "$full" 2>"$WORK/mount.err"; then
  trap 'umount "$full" 2>/dev/null || true; cleanup' EXIT
  printf '2\r\n' >"$full/PELVANO.CFG"
  dd if=/dev/zero of="$full/filler" bs=4k 2>/dev/null || true
  start_pane 100 40
  run "cd $full && $setup"
  wait_for "           2 - Play Once, then quit"
  type_text "1"
  keys Enter
  expect_exit 101
  grep -qE '^Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\.$' <<<"$(screen)" ||
    fail "setup on a full disk: no run-time error line"
  expect_screen "pelvano-setup: cannot write PELVANO.CFG: No space left on device"
  [[ "$(od -An -c "$full/PELVANO.CFG" | tr -s ' ')" == " 2 \r \n" ]] ||
    fail "setup on a full disk changed PELVANO.CFG: $(od -An -c "$full/PELVANO.CFG")"
  [[ "$(ls -A "$full" | tr '\n' ' ')" == "PELVANO.CFG filler " ]] ||
    fail "setup on a full disk left: $(ls -A "$full")"
  umount "$full"
else
  echo "skipped setup on a full disk: cannot mount a tmpfs ($(cat "$WORK/mount.err"))"
fi

# --- a read-only mount: its animations play; pelvano-setup says why it cannot write ------------
# The files are writable by their mode: only the mount refuses the writing the player's open asks
# for, and that refusal counts for root too.
source_folder="$WORK/ro-source"
ro="$WORK/ro"
mkdir "$source_folder" "$ro"
cp "$WORK/OXTA.DAT" "$WORK/MOVIE.FLI" "$source_folder/"
chmod u+w "$source_folder"/*
printf '2\r\n' >"$source_folder/PELVANO.CFG"
if mount --bind "$source_folder" "$ro" 2>"$WORK/mount.err"; then
  trap 'umount "$ro" 2>/dev/null || true; cleanup' EXIT
  if mount -o remount,bind,ro "$ro" 2>"$WORK/mount.err"; then
    start_pane 100 40
    run "timeout --foreground $(scaled 120) $pelvano $ro/MOVIE.FLI"
    expect_exit 0
    start_pane 100 40
    run "cd $ro && timeout --foreground $(scaled 120) $setup"
    wait_for "           2 - Play Once, then quit"
    type_text "1"
    keys Enter
    expect_exit 5
    expect_screen "pelvano-setup: cannot write PELVANO.CFG: Read-only file system"
    [[ "$(od -An -c "$ro/PELVANO.CFG" | tr -s ' ')" == " 2 \r \n" ]] ||
      fail "setup on a read-only mount changed PELVANO.CFG: $(od -An -c "$ro/PELVANO.CFG")"
  else
    echo "skipped a read-only mount: cannot make the mount read-only ($(cat "$WORK/mount.err"))"
  fi
  umount "$ro"
else
  echo "skipped a read-only mount: cannot bind-mount ($(cat "$WORK/mount.err"))"
fi

finish
