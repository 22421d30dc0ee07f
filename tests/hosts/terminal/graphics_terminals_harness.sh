# Real terminals under Xvfb for the graphics tests and benchmarks: xterm as a VT340 with 256
# colour registers, kitty on software OpenGL; a command run in one, its exit code, its standard
# output and error, the terminal's modes before and after, screenshots and the screen's text.
#
#   source graphics_terminals_harness.sh   (with $bin set: the programs, $work: a folder to fill)
#
# Every wait is bounded; every program started is ended on exit, whatever happened.
harness_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$harness_dir/../x_journey.sh"
step() { echo "--- $*"; }

terminal_pid=
window=
kind=
case_dir=

# start_terminal KIND NAME COMMAND: COMMAND in a new terminal of 100 x 40 cells, from a shell that
# saves the terminal's modes before and after, the exit code in $case_dir/code, its process id in
# $case_dir/pid and the seconds it ran in $case_dir/seconds. No display for COMMAND, so that the
# programs use the terminal.
start_terminal() {
  kind=$1
  case_dir="$work/$2"
  mkdir -p "$case_dir"
  local script="$case_dir/run.sh"
  cat >"$script" <<SCRIPT
# As a person would: the program starts in a terminal that is already up and answering.
bash '$harness_dir/await_prompt_terminal.sh' '$case_dir/answer-microseconds'
stty -a >'$case_dir/stty.before'
cd '$case_dir'
started=\$(date +%s.%N)
(echo \$BASHPID >'$case_dir/pid'; exec env -u DISPLAY $3 >'$case_dir/out' 2>'$case_dir/err')
echo \$? >'$case_dir/code.tmp'
awk -v from="\$started" -v to="\$(date +%s.%N)" 'BEGIN { print to - from }' >'$case_dir/seconds'
stty -a >'$case_dir/stty.after'
mv '$case_dir/code.tmp' '$case_dir/code'
# The window stays until the test ends the terminal, for what it is to show after the program.
sleep $(scaled 600)
SCRIPT
  # A terminal that ends while it starts (kitty on a loaded machine, now and then) is started
  # once more; one that shows no window is a failure that says so.
  local attempt
  for attempt in 1 2; do
    case "$kind" in
      xterm)
        xterm -ti vt340 -xrm 'XTerm*numColorRegisters: 256' -xrm 'XTerm*decTerminalID: vt340' \
          -xrm "XTerm*printerCommand: cat > '$case_dir/printed'" -xrm 'XTerm*printAttributes: 0' \
          -xrm 'XTerm*VT100.translations: #override Ctrl<Key>F12: print()' \
          -fa Monospace -fs 10 -geometry 100x40 -e bash "$script" >"$case_dir/terminal.log" 2>&1 &
        ;;
      kitty)
        mkdir -p "$work/kitty-home/.config" "$work/kitty-home/.cache" "$work/kitty-home/run"
        chmod 700 "$work/kitty-home/run"
        HOME="$work/kitty-home" XDG_CONFIG_HOME="$work/kitty-home/.config" \
          XDG_CACHE_HOME="$work/kitty-home/.cache" XDG_RUNTIME_DIR="$work/kitty-home/run" \
          LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o font_size=10 -o remember_window_size=no \
          -o initial_window_width=100c -o initial_window_height=40c -o allow_remote_control=yes \
          --listen-on "unix:$case_dir/kitty.socket" bash "$script" >"$case_dir/terminal.log" 2>&1 &
        ;;
    esac
    terminal_pid=$!
    background+=("$terminal_pid")
    find_window && return 0
    kill -0 "$terminal_pid" 2>/dev/null && break
    echo "$kind: the terminal ended as it started (attempt $attempt): $(tail -n 5 "$case_dir/terminal.log")" >&2
    rm -f "$case_dir/pid" "$case_dir/code" "$case_dir/kitty.socket"
  done
  fail "$kind: the terminal showed no window: $(tail -n 5 "$case_dir/terminal.log")"
}

# find_window: the terminal's visible window, focused, in $window; fails when there is none
# within 60 s (scaled) or the terminal has ended. A terminal may show a window of its own while it starts
# and then replace it (kitty on a loaded machine), so a window that has gone is looked for again.
find_window() {
  local deadline=$((SECONDS + $(scaled 60)))
  window=
  while ((SECONDS < deadline)); do
    window=$(xdotool search --onlyvisible --pid "$terminal_pid" 2>/dev/null | tail -n 1) || window=
    [ -n "$window" ] && xdotool windowfocus --sync "$window" 2>/dev/null && return 0
    kill -0 "$terminal_pid" 2>/dev/null || break
    sleep 0.1
  done
  window=
  return 1
}

stop_terminal() {
  end_own_processes "$terminal_pid"
  wait "$terminal_pid" 2>/dev/null || true
}

# The terminal's text: xterm prints its screen through printerCommand on Ctrl+F12; kitty is asked
# through its remote control.
screen_text() {
  case "$kind" in
    xterm)
      rm -f "$case_dir/printed"
      xdotool key ctrl+F12
      wait_until 10 "xterm to print its screen" "" test -s "$case_dir/printed" || true
      cat "$case_dir/printed" 2>/dev/null || true
      ;;
    kitty)
      HOME="$work/kitty-home" kitty @ --to "unix:$case_dir/kitty.socket" get-text 2>/dev/null || true
      ;;
  esac
}

wait_for_text() {
  local text deadline=$((SECONDS + $(scaled 60)))
  while ((SECONDS < deadline)); do
    text=$(screen_text)
    grep -qF -- "$1" <<<"$text" && return 0
    sleep 0.1
  done
  echo "---- last seen ----" >&2
  echo "$text" >&2
  echo "-------------------" >&2
  fail "$kind: the terminal never showed, within $(scaled 60) s: $1"
}

shoot() { timeout "$(scaled 30)" xwd -silent -id "$window" 2>/dev/null | convert xwd:- "png:$1" 2>/dev/null; }

# shoot_or_find NAME: a screenshot of the window in NAME; where there is none, the window is looked
# for again (it may have been replaced) and the caller tries once more.
shoot_or_find() {
  shoot "$1" && return 0
  find_window || fail "$kind: the terminal's window has gone"
  return 1
}

# answer_times: how long the terminal took to answer before the program started.
answer_times() {
  echo "before the program the terminal answered in: $(paste -sd ' ' "$case_dir/answer-microseconds" 2>/dev/null) µs"
}

# wait_for_picture [NOT_THIS]: until a screenshot shows the held picture, as it must be shown,
# at another place and size than NOT_THIS ("picture WxH at X,Y"), which it leaves in
# $shown_picture.
shown_picture=
wait_for_picture() {
  local verdict="" deadline=$((SECONDS + $(scaled 60)))
  while ((SECONDS < deadline)); do
    if ! shoot_or_find "$case_dir/shot.png"; then
      verdict="no screenshot of window $window"
      continue
    fi
    if verdict=$("$bin/terminal_shot_check" "$case_dir/shot.png") &&
      [ "${verdict%%;*}" != "${1:-}" ]; then
      echo "$kind: $verdict"
      shown_picture=${verdict%%;*}
      return 0
    fi
    sleep 0.2
  done
  fail "$kind: the held picture was not shown within $(scaled 60) s: $verdict (see $case_dir/shot.png; $(answer_times))"
}

# wait_for_no_picture: until a screenshot shows nothing of the held picture (the program ended).
wait_for_no_picture() {
  local verdict="" deadline=$((SECONDS + $(scaled 60)))
  while ((SECONDS < deadline)); do
    if ! shoot_or_find "$case_dir/after.png"; then
      verdict="no screenshot of window $window"
      continue
    fi
    verdict=$("$bin/terminal_shot_check" "$case_dir/after.png" || true)
    [ "$verdict" = "no picture in the screenshot" ] && return 0
    sleep 0.2
  done
  fail "$kind: the picture stayed after the program, $(scaled 60) s: $verdict (see $case_dir/after.png)"
}

type_keys() {
  xdotool type --delay 30 "$1"
  xdotool key Return
}

# finish EXPECTED_CODE: the program's exit code and the terminal's modes afterwards.
finish() {
  wait_until 60 "$kind: the program's end ($case_dir/code)" screen_text test -f "$case_dir/code" ||
    fail "$kind: the program did not end"
  [ "$(cat "$case_dir/code")" = "$1" ] ||
    fail "$kind: exit code $(cat "$case_dir/code"), not $1: $(cat "$case_dir/err")"
  # The size aside, which a test may change.
  local size='s/rows [0-9]*; columns [0-9]*; //'
  diff -u <(sed "$size" "$case_dir/stty.before") <(sed "$size" "$case_dir/stty.after") >&2 ||
    fail "$kind: terminal modes changed"
}

