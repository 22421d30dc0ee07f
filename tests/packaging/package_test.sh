#!/usr/bin/env bash
# The Debian package as a user gets it: scripts/package builds it (and fails on any lintian error
# or warning), dpkg-deb unpacks it into a folder of its own, and the programs run from there: the
# options and exit codes of each, direct play in tmux of a read-only file with a space in its
# name, and the DOS flow in folders of the user's own, with the intro installed beside the programs.
# Usage: package_test.sh SOURCE_DIR
source "$(dirname "$0")/../hosts/terminal/tmux_harness.sh"
source_dir="$1"

# At most six build jobs (the slots ctest gives the test), unless the caller chose a number.
if [[ "${DEB_BUILD_OPTIONS:-}" != *parallel=* ]]; then
  jobs="$(nproc)"
  export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-} parallel=$((jobs < 6 ? jobs : 6))"
fi
if ! "$source_dir/scripts/package" "$WORK/out" >"$WORK/package.log" 2>&1; then
  cat "$WORK/package.log" >&2
  echo "FAIL: scripts/package" >&2
  exit 1
fi
debs=("$WORK"/out/pelvano_*.deb)
[[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || { echo "FAIL: not one package: ${debs[*]}" >&2; exit 1; }
# Unpacked where nobody installs programs, into a folder with a space in its name: the programs
# find their data from where they are.
root="$WORK/unpacked tree"
dpkg-deb -x "${debs[0]}" "$root"
bin="$root/usr/bin"
share="$root/usr/share/pelvano"

# wait_for_picture WHAT: until the pane shows a picture of many colours (drawn in direct colour),
# as the waves and the intro are, and not a text screen.
wait_for_picture() {
  wait_until 30 "$1: a picture of 16 colours or more" screen many_colours || missed
}
many_colours() {
  (($(tm capture-pane -p -e | grep -oE '48;2;[0-9]+;[0-9]+;[0-9]+' | sort -u | wc -l) >= 16))
}

# --- options and exit codes of every program ---------------------------------------------------
# program|arguments|exit code|what standard output starts with (* for anything)|standard error
while IFS='|' read -r program arguments code out err; do
  read -ra argv <<<"$arguments"
  status=0
  "$bin/$program" "${argv[@]}" >"$WORK/stdout" 2>"$WORK/stderr" </dev/null || status=$?
  what="$program $arguments"
  ((status == code)) || fail "$what: exit $status, not $code"
  # shellcheck disable=SC2053 # the expected output is a pattern
  [[ "$(cat "$WORK/stdout")" == $out ]] || fail "$what: standard output: $(head -c 300 "$WORK/stdout")"
  if [[ "$err" == hint ]]; then
    [[ "$(wc -l <"$WORK/stderr")" -eq 2 && "$(tail -n 1 "$WORK/stderr")" == *"$program --help"* ]] ||
      fail "$what: not a message and a --help hint on standard error: $(cat "$WORK/stderr")"
  else
    [[ ! -s "$WORK/stderr" ]] || fail "$what: standard error: $(cat "$WORK/stderr")"
  fi
done <<'CASES'
pelvano|--help|0|Usage: pelvano *|
pelvano|--version|0|pelvano 1.20|
pelvano|--bogus|2||hint
pelvano|--speed|2||hint
pelvano|--speed fast x.fli|2||hint
pelvano|--help=x|2||hint
pelvano|--terminal --window x.fli|2||hint
pelvano|--graphics=bogus x.fli|2||hint
pelvano-setup|--help|0|Usage: pelvano-setup *|
pelvano-setup|--version|0|pelvano-setup 1.20|
pelvano-setup|--bogus|2||hint
pelvano-setup|extra|2||hint
fli2png|--help|0|Usage: fli2png *|
fli2png|--version|0|fli2png 1.20|
fli2png|--bogus|2||hint
fli2png|only-a-file.fli|2||hint
fli2gif|--help|0|Usage: fli2gif *|
fli2gif|--version|0|fli2gif 1.20|
fli2gif|--bogus|2||hint
fli2gif|--speed|2||hint
img2fli|--help|0|Usage: img2fli *|
img2fli|--version|0|img2fli 1.20|
img2fli|--bogus|2||hint
img2fli|only-a-file.png|2||hint
CASES

# --- direct play: a read-only file with a space in its name, from an empty folder --------------
mkdir "$WORK/empty" "$WORK/films"
movie="$WORK/films/my movie.fli"
cp "$share/WAVES.FLI" "$movie"
chmod a-w "$movie"
EXTRA_ENV="COLORTERM=truecolor" start_pane 100 40
run "cd $WORK/empty && \"$bin/pelvano\" \"$movie\""
wait_for_picture "direct play"
expect_exit 0
[[ -z "$(ls -A "$WORK/empty")" ]] || fail "direct play left files behind: $(ls -A "$WORK/empty")"

# --- the DOS flow from the unpacked tree, in a folder without PELVANO.CFG or OXTA.DAT ----------
# pelvano without PELVANO.CFG ends as on DOS, and says on standard error what to do.
start_pane 100 40
run "cd $WORK/empty && \"$bin/pelvano\" 2>$WORK/dos.err"
expect_exit 2
expect_screen "Invalid Config File, Please Run Setup.Exe"
grep -qF "pelvano-setup" "$WORK/dos.err" || fail "no hint at pelvano-setup: $(cat "$WORK/dos.err")"

# Both programs play the intro installed beside them.
mkdir "$WORK/fresh"
EXTRA_ENV="COLORTERM=truecolor" start_pane 100 40
run "cd $WORK/fresh && \"$bin/pelvano-setup\""
wait_for_picture "pelvano-setup: the intro"
wait_for "           2 - Play Once, then quit"
type_text 2
keys Enter
expect_exit 0
[[ "$(ls -A "$WORK/fresh")" == PELVANO.CFG ]] || fail "pelvano-setup wrote: $(ls -A "$WORK/fresh")"

EXTRA_ENV="COLORTERM=truecolor" start_pane 100 40
run "cd $WORK/fresh && \"$bin/pelvano\""
wait_for_picture "pelvano: the intro"
wait_for "X - Exit Pelvano v1.20"
keys x
expect_exit 0

finish
