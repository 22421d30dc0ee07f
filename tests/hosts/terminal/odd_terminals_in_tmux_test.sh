#!/usr/bin/env bash
# Terminals other than an xterm in a UTF-8 locale: those that cannot address the cursor are told
# so before anything is changed; the Linux console gets the colours its terminfo entry has; a
# locale that is not UTF-8 gets ASCII only; a terminal without colours (vt100) gets attributes
# and ASCII shades only.
# Usage: odd_terminals_in_tmux_test.sh CHECK_PROGRAM PELVANO SETUP
source "$(dirname "$0")/tmux_harness.sh"
check="$1"
pelvano="$2"
setup="$3"

refusal() {
  echo "$1: this terminal cannot show the screens (TERM=$2); use a terminal such as xterm, or a display"
}

# A terminal description without cursor addressing, compiled into a folder of our own.
mkdir -p "$WORK/terminfo"
printf 'nocup|a terminal without cursor addressing,\n\tcols#80, lines#24, bel=^G, cr=\\r,\n\tclear=\\E[H\\E[2J,\n' \
  >"$WORK/nocup.src"
tic -o "$WORK/terminfo" "$WORK/nocup.src"

# --- Refused, with nothing written to the terminal ---------------------------------------------
# The program runs between two marks the shell prints (each made of two halves, so that the
# command line's echo does not hold it): any byte it writes to the terminal lands between them.
while IFS='|' read -r how shown program; do
  start_pane 100 40
  tm pipe-pane -o "cat >>$WORK/refused.bytes"
  run "printf %s%s BEFORE- RUN; $how ${!program} 2>$WORK/stderr; code=\$?; printf %s%s AFTER- RUN; (exit \$code)"
  expect_exit 1
  # The pipe's reader may still be writing what the pane showed.
  wait_until 30 "the pane's bytes to reach $WORK/refused.bytes" "" \
    grep -qF "AFTER-RUN" "$WORK/refused.bytes" || missed
  tm pipe-pane
  want="$(refusal "$(basename "${!program}")" "$shown")"
  [[ "$(cat "$WORK/stderr")" == "$want" ]] || fail "$how: '$(cat "$WORK/stderr")', not '$want'"
  grep -qF "BEFORE-RUNAFTER-RUN" "$WORK/refused.bytes" ||
    fail "$how ${program}: wrote to the terminal: $(grep -ao 'BEFORE-RUN.*' "$WORK/refused.bytes" | cat -v | head -3)"
  rm -f "$WORK/refused.bytes"
done <<'CASES'
env TERM=dumb|dumb|check
env -u TERM||check
env TERM=||check
env TERMINFO=terminfo TERM=nocup|nocup|check
env TERM=dumb|dumb|pelvano
env TERM=dumb|dumb|setup
env -u TERM||pelvano
env TERMINFO=terminfo TERM=nocup|nocup|setup
CASES

# walk_through: the check program's text screens, its picture and its keys, to a normal end.
walk_through() {
  wait_for "Word:"
  type_text "ok"
  keys Enter Space
  wait_for "Keys:"
  keys Escape
  expect_exit 0
}

# --- The Linux console: 8 colours and bold, from its terminfo entry -----------------------------
start_pane 100 40
tm pipe-pane -o "cat >>$WORK/linux.bytes"
run "env TERM=linux COLORTERM= $check"
walk_through
tm pipe-pane
bytes="$(cat -v "$WORK/linux.bytes")"
# The title: bright white (bold) on blue.
grep -qF '^[[0;1;37;44m' <<<"$bytes" || fail "linux: the title is not bold white on blue"
if grep -qE '\^\[\[[0-9;]*(38;|48;|9[0-7]m|9[0-7];|10[0-7])' <<<"$bytes"; then
  fail "linux: colours beyond the console's 8: $(grep -oE '\^\[\[[0-9;]*(38;|48;|9[0-7]|10[0-7])[0-9;]*m' <<<"$bytes" | head -3)"
fi
grep -qE '\^\[\[[0-9;]*4[0-7]m' <<<"$bytes" || fail "linux: no picture colours"
# Its description has no alternate screen: nothing switches to one.
if grep -qF '^[[?1049h' <<<"$bytes"; then fail "linux: switched to an alternate screen"; fi

# --- A terminal without colours (vt100): attributes only, the picture in ASCII shades -----------
start_pane 100 40
tm pipe-pane -o "cat >>$WORK/vt100.bytes"
run "env TERM=vt100 COLORTERM=truecolor $check"
wait_for "Word:"
type_text "hold"
keys Enter Space
wait_for_match '[-.:=+*#%@]{8}' || fail "vt100: no picture in shades"
keys Space
wait_for "Keys:"
keys Escape
expect_exit 0
tm pipe-pane
bytes="$(cat -v "$WORK/vt100.bytes")"
if grep -qE '\^\[\[([0-9;]*;)?(3[0-9]|4[0-9]|9[0-7]|10[0-7])(;[0-9;]*)?m' <<<"$bytes"; then
  fail "vt100: colours written: $(grep -oE '\^\[\[[0-9;]*m' <<<"$bytes" | sort -u | head -5 | paste -sd ' ')"
fi
# The title (white on blue) stands out in bold, as the text after it does not.
grep -qF '^[[0;1mTerminal check' <<<"$bytes" || fail "vt100: the title is not bold"

# --- A locale that is not UTF-8: no byte above 7Fh, the glyphs as ASCII, the picture as coloured
# spaces ---------------------------------------------------------------------------------------
for locale in "LANG=C LC_ALL= LC_CTYPE=" "LANG=C.UTF-8 LC_ALL=C"; do
  start_pane 100 40
  tm pipe-pane -o "cat >>$WORK/ascii.bytes"
  run "env $locale $check"
  wait_for "Glyphs: oov.:##+=+ cB"
  walk_through
  tm pipe-pane
  if LC_ALL=C grep -q $'[\x80-\xff]' "$WORK/ascii.bytes"; then
    fail "$locale: bytes above 7Fh written: $(LC_ALL=C grep -ao $'[\x80-\xff]\\+' "$WORK/ascii.bytes" | head -3 | od -c | head -2)"
  fi
  expect_screen "Goodbye o"
  rm -f "$WORK/ascii.bytes"
done

finish
