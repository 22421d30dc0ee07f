#!/usr/bin/env bash
# Journeys through the window host under Xvfb: a small flow of our own, then pelvano-setup and
# pelvano in a real window, keys typed with xdotool, the window read back with xwd and compared
# pixel for pixel with what the machine holds (the text screens, rendered with the same font, as a
# headless run of the same journey leaves them; the frames of a playback as fli2png writes them).
#
#   window_journeys.sh BIN_DIR WORK_DIR ANIMATIONS_DIR [REAL_FLI_DIR]
#
# Every wait is for what the window shows or a process does, until a deadline (tests/hosts/
# deadlines.sh); every program is ended at the end, whatever happened.
set -euo pipefail

bin=$1
work=$2
animations=$3
real_fli=${4:-}

rm -rf "$work"
mkdir -p "$work"
background=()
source "$(dirname "$0")/../deadlines.sh"
source "$(dirname "$0")/../end_own_processes.sh"
cleanup() {
  end_own_processes "${background[@]}"
  if [ -n "${tmux_socket:-}" ]; then tmux -L "$tmux_socket" kill-server 2>/dev/null || true; fi
  wait 2>/dev/null || true
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  # A program that ended unseen: how it ended tells why.
  if [ -n "${app_pid:-}" ] && ! kill -0 "$app_pid" 2>/dev/null; then
    local code=0
    wait "$app_pid" || code=$?
    echo "  (the program had already ended, with exit code $code)" >&2
  fi
  exit 1
}
step() { echo "--- $*"; }

source "$(dirname "$0")/../start_xvfb.sh"
start_xvfb
unset SDL_VIDEODRIVER

app_pid=
window=
shots=0

# start NAME FOLDER PROGRAM...: runs the program in FOLDER, output in $work/NAME.out and .err,
# and finds its window.
start() {
  local name=$1 folder=$2
  shift 2
  (cd "$folder" && exec "$@" >"$work/$name.out" 2>"$work/$name.err") &
  app_pid=$!
  background+=("$app_pid")
  window=$(timeout "$(scaled 60)" xdotool search --sync --onlyvisible --pid "$app_pid" 2>/dev/null | head -n 1) ||
    fail "$name: no window within $(scaled 60) s ($(cat "$work/$name.err"))"
  timeout "$(scaled 30)" xdotool windowfocus --sync "$window" || fail "$name: cannot focus the window"
}

# finish NAME EXPECTED_EXIT_CODE: waits for the program's end.
finish() {
  local name=$1 expected=$2 code=0
  wait_until 30 "$name to end" "" process_gone "$app_pid" || fail "$name did not end"
  wait "$app_pid" || code=$?
  app_pid=
  [ "$code" = "$expected" ] || fail "$name ended with $code, not $expected: $(cat "$work/$name.err")"
}

shoot() { timeout "$(scaled 30)" xwd -silent -id "$window" | convert xwd:- "ppm:$1"; }

# wait_for KIND REFERENCE: until the window shows the reference (window_shot_check).
wait_for() {
  shot="" verdict="no screenshot"
  wait_until 60 "the window to show $2" "" window_shows "$1" "$2" && return 0
  [ -n "$shot" ] && convert "$shot" "$work/failed-shot.png"
  fail "the window never showed $2: $verdict (see $work/failed-shot.png, expected.png)"
}
# window_shows KIND REFERENCE: a screenshot ($shot) shows it; $verdict says what it shows.
window_shows() {
  local next="$work/shot-$((shots++ % 4)).ppm"
  shoot "$next" || return 1
  shot=$next
  verdict=$("$bin/window_shot_check" "$1" "$2" "$shot" "$work/expected.png")
}

key() { timeout "$(scaled 30)" xdotool key --delay 40 "$@"; }

step "the host on a display"
"$bin/window_display_tests" --gtest_brief=1 >"$work/display_tests.log" 2>&1 ||
  fail "window_display_tests: $(cat "$work/display_tests.log")"

step "our own flow: text screen, keys, picture, resizing, transcript"
mkdir -p "$work/demo"
"$bin/window_demo_flow" --reference "$work/demo"
start demo "$work" "$bin/window_demo_flow"
wait_for text "$work/demo/text.dump"
key a shift+a 1 exclam space Up F1 KP_Home BackSpace Tab Escape ctrl+a alt+x Caps_Lock b \
  Caps_Lock shift+Tab KP_Add F10 Return
wait_for picture "$work/demo/picture.png"
timeout "$(scaled 30)" xdotool windowsize "$window" 1000 600
wait_for picture "$work/demo/picture.png"
timeout "$(scaled 30)" xdotool windowsize "$window" 500 900
wait_for picture "$work/demo/picture.png"
key q
finish demo 0
expected_keys="keys: 61:1E 41:1E 31:02 21:02 20:39 00:48 00:3B 00:47 08:0E 09:0F 1B:01 01:1E 00:2D"
expected_keys+=" 42:30 00:0F 2B:4E 00:44 71:10"
[ "$(tr -d '\n' <"$work/demo.out")" = "$expected_keys" ] ||
  fail "keys read: $(cat "$work/demo.out"), not $expected_keys"

step "closing the window and Ctrl-Break end the program at once"
ways=(ctrl+c ctrl+Pause)
[ -x "$bin/window_close_request" ] && ways+=(close)
for how in "${ways[@]}"; do
  start "demo-$how" "$work" "$bin/window_demo_flow"
  wait_for text "$work/demo/text.dump"
  if [ "$how" = close ]; then
    "$bin/window_close_request" "$window"
  else
    key "$how"
  fi
  finish "demo-$how" 255
  grep -q "window demo" "$work/demo-$how.out" || fail "$how: the text screen was not left on stdout"
  if [ "$how" = close ]; then
    grep -q '\^C' "$work/demo-$how.out" && fail "closing the window wrote ^C"
  else
    grep -q '\^C' "$work/demo-$how.out" || fail "$how did not act as Ctrl-Break"
  fi
done

step "ended from outside: the window destroyed, SIGTERM, SIGHUP"
for how in destroy TERM HUP; do
  start "outside-$how" "$work" "$bin/window_demo_flow"
  wait_for text "$work/demo/text.dump"
  case "$how" in
    destroy)
      timeout "$(scaled 30)" xdotool windowclose "$window"
      expected=255
      ;;
    *)
      kill -s "$how" "$app_pid"
      expected=$((128 + $(kill -l "$how")))
      ;;
  esac
  finish "outside-$how" "$expected"
  [ -s "$work/outside-$how.err" ] && fail "$how: $(cat "$work/outside-$how.err")"
  grep -q "window demo" "$work/outside-$how.out" || fail "$how: the text screen was not left on stdout"
done

step "the display goes away"
another_xvfb gone -screen 0 800x600x24
DISPLAY=$xvfb_display start display-gone "$work" "$bin/window_demo_flow"
kill "$xvfb_pid"
finish display-gone 255
[ "$(wc -l <"$work/display-gone.err")" = 1 ] && grep -q "the display has gone away" "$work/display-gone.err" ||
  fail "the display's end: $(cat "$work/display-gone.err")"

# Without the extension, and with a server that cannot see this process's shared memory, as
# one on another machine (where namespaces can be made).
shared_memory_display=$DISPLAY
for apart in no-extension other-namespace; do
  if [ "$apart" = no-extension ]; then
    another_xvfb no-shm -screen 0 1280x1024x24 -extension MIT-SHM
  elif unshare --ipc true 2>/dev/null; then
    xvfb_launcher="unshare --ipc" another_xvfb apart -screen 0 1280x1024x24
  else
    echo "(no IPC namespace can be made here: the server apart is not tried)"
    continue
  fi
  step "a display that shares no memory with us ($apart): the same screens, also resized"
  export DISPLAY=$xvfb_display
  start "$apart" "$work" "$bin/window_demo_flow"
  wait_for text "$work/demo/text.dump"
  key Return  # the text screen takes keys until Enter
  wait_for picture "$work/demo/picture.png"
  timeout "$(scaled 30)" xdotool windowsize "$window" 1000 600
  wait_for picture "$work/demo/picture.png"
  key q
  finish "$apart" 0
  [ -s "$work/$apart.err" ] && fail "$apart: $(cat "$work/$apart.err")"
  export DISPLAY=$shared_memory_display
done

if command -v openbox >/dev/null && [ -x "$bin/window_close_request" ]; then
  step "under a window manager: a framed window that fits, Alt+Enter for full screen"
  start_openbox
  start demo-wm "$work" "$bin/window_demo_flow"
  wait_for text "$work/demo/text.dump"
  size=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}')
  [ "$size" = 640x480 ] || fail "a 1280x960 window does not fit 1280x1024 with a frame; got $size"
  key alt+Return
  wait_for text "$work/demo/text.dump"
  size=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}')
  [ "$size" = 1280x1024 ] || fail "Alt+Enter: the window is $size, not the full screen"
  key alt+Return
  wait_for text "$work/demo/text.dump"
  size=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}')
  [ "$size" = 640x480 ] || fail "Alt+Enter again: the window is $size"
  "$bin/window_close_request" "$window"
  finish demo-wm 255
  # A framed window destroyed from outside, under the window manager.
  start demo-wm-destroy "$work" "$bin/window_demo_flow"
  wait_for text "$work/demo/text.dump"
  timeout "$(scaled 30)" xdotool windowclose "$window"
  finish demo-wm-destroy 255
  [ -s "$work/demo-wm-destroy.err" ] && fail "destroyed under openbox: $(cat "$work/demo-wm-destroy.err")"
  kill "$openbox_pid"
fi

if command -v tmux >/dev/null; then
  step "without a display the terminal serves, with no option"
  case_number=0
  for case in "SDL_VIDEODRIVER=dummy" "DISPLAY="; do
    # A server of its own for each case: a new session on a server that is still going away fails.
    tmux_socket="window-journeys-$$-$((++case_number))"
    tmux -L "$tmux_socket" -f /dev/null new-session -d -x 80 -y 25 \
      "env $case $bin/window_demo_flow; sleep $(scaled 300)"
    pane() { tmux -L "$tmux_socket" capture-pane -p; }
    pane_shows_flow() { pane | grep -q "window demo"; }
    wait_until 30 "$case: the flow in the terminal" pane pane_shows_flow ||
      fail "$case: the flow did not show in the terminal"
    xdotool search --name '^window_demo_flow$' >/dev/null 2>&1 && fail "$case: a window opened"
    tmux -L "$tmux_socket" send-keys Enter q
    tmux -L "$tmux_socket" kill-server 2>/dev/null || true
  done
fi

if [ ! -x "$bin/pelvano-setup" ] || [ ! -x "$bin/pelvano" ] || [ ! -x "$bin/fli2png" ] ||
  [ ! -x "$bin/window_journey_reference" ] || [ ! -f "$animations/OXTA.DAT" ]; then
  echo "the programs are not all built; their journeys are left out"
  exit 0
fi

# shows_a_frame SHOT PICTURE...: a screenshot into SHOT shows one of the pictures.
shows_a_frame() {
  local shot=$1
  shift
  shoot "$shot" && "$bin/window_shot_check" frames "$shot" "$@" >/dev/null
}

# journey PROGRAM FOLDER KEY...: the program in FOLDER, each key sent once the window shows the
# screen that a headless run waited on for it; "frames:NAME" between keys first checks the
# playback of NAME.fli (see frames_check). Then the exit code, the transcript and the files.
journey() {
  local program=$1 folder=$2
  shift 2
  local keys=() checks=() item
  for item in "$@"; do
    case "$item" in
      frames:*) checks[${#keys[@]}]=${item#frames:} ;;
      *) keys+=("$item") ;;
    esac
  done
  rm -rf "$work/$program-reference-folder" "$work/$program-reference"
  cp -r "$folder" "$work/$program-reference-folder"
  mkdir -p "$work/$program-reference"
  "$bin/window_journey_reference" "$program" "$work/$program-reference-folder" \
    "$work/$program-reference" "${keys[@]}"
  start "$program" "$folder" "$bin/$program"
  local i
  for i in "${!keys[@]}"; do
    [ -n "${checks[$i]:-}" ] && frames_check "${checks[$i]}" "$work/$program-reference/screen-$(printf %02d $((i + 1))).dump"
    wait_for text "$work/$program-reference/screen-$(printf %02d $((i + 1))).dump"
    key "${keys[$i]}"
  done
  finish "$program" "$(cat "$work/$program-reference/exit_code")"
  cmp -s "$work/$program.out" "$work/$program-reference/transcript.txt" ||
    fail "$program left another transcript: $(cat "$work/$program.out")"
}

# frames_check NAME NEXT_SCREEN: every screenshot of the playback of NAME.fli must be one of its
# frames as fli2png draws them, in order, up to the ring frame; the frames each shown long enough
# to be caught must all be seen. The playback is over at the first screenshot that is no frame;
# then the window must come to NEXT_SCREEN.
frames_check() {
  local name=$1 next=$2 shot matches index chosen seen=()
  local frames_dir="$work/frames-$name"
  rm -rf "$frames_dir"
  mkdir -p "$frames_dir"
  "$bin/fli2png" "$work/pelvano/$name.fli" "$frames_dir" >/dev/null
  local pictures=("$frames_dir"/*.png)
  local count=${#pictures[@]} last=0 end=$(($(now_ms) + $(scaled 120) * 1000))
  while (($(now_ms) < end)); do
    shot="$work/shot-playback.ppm"
    shoot "$shot" || continue
    if matches=$("$bin/window_shot_check" frames "$shot" "${pictures[@]}"); then
      # The earliest frame not before the last one seen (frames may repeat a picture).
      chosen=
      for index in $matches; do
        if [ "$index" -ge "$last" ]; then
          chosen=$index
          break
        fi
      done
      [ -n "$chosen" ] || fail "$name: frames $matches shown after frame $last"
      seen+=("$chosen")
      last=$chosen
      # After the ring frame the text screen comes back; a black one would pass for a black frame.
      [ "$last" = "$count" ] && break
    elif [ ${#seen[@]} -gt 0 ]; then
      break
    fi
  done
  [ ${#seen[@]} -gt 0 ] || fail "$name: no frame was seen within $(scaled 120) s"
  echo "$name: frames seen: ${seen[*]}"
  case "$name" in
    wsteps)
      # Pictures 2 to 5 and the ring frame each stand for a second.
      [ "$last" = "$count" ] || fail "wsteps: the playback ended at frame $last, not the ring frame"
      for index in 2 3 4 5; do
        printf '%s\n' "${seen[@]}" | grep -qx "$index" || fail "wsteps: picture $index never shown"
      done
      ;;
    *)
      [ "$(printf '%s\n' "${seen[@]}" | sort -u | wc -l)" -ge 5 ] ||
        fail "$name: fewer than 5 different frames seen"
      ;;
  esac
}

step "pelvano-setup: the intro, the question, the answer written"
mkdir -p "$work/setup"
cp "$animations/OXTA.DAT" "$work/setup/"
journey pelvano-setup "$work/setup" 1 2 Return
[ "$(od -An -c "$work/setup/PELVANO.CFG" | tr -d ' ')" = '1\r\n' ] ||
  fail "pelvano-setup wrote $(od -An -c "$work/setup/PELVANO.CFG")"

step "pelvano: intro, menu, information screen, a playback, a real animation, exit"
mkdir -p "$work/pelvano"
cp "$animations/OXTA.DAT" "$work/pelvano/"
printf '2\r\n' >"$work/pelvano/PELVANO.CFG"
"$bin/window_test_animation" "$work/pelvano/wsteps.fli"
steps=(2 space 1 w s t e p s Return frames:wsteps)
if [ -n "$real_fli" ] && [ -f "$real_fli/fade.fli" ]; then
  cp "$real_fli/fade.fli" "$work/pelvano/fade.fli"  # read-only, as the shared copy is
  steps+=(Return f a d e Return frames:fade)  # Enter: the bar stayed on "Play"
fi
journey pelvano "$work/pelvano" "${steps[@]}" x

step "pelvano: a play-once playback, where no key is read, ended by the window's loss or two Ctrl-C"
for how in destroy ctrl+c; do
  start "pelvano-$how" "$work/pelvano" "$bin/pelvano"
  wait_for text "$work/pelvano-reference/screen-01.dump"  # the menu
  key 1
  wait_for text "$work/pelvano-reference/screen-04.dump"  # the name's prompt
  key w s t e p s Return
  # Into the playback: a frame of wsteps.fli shown (frames_check left them drawn).
  wait_until 30 "a frame of wsteps.fli in the window" "" shows_a_frame "$work/shot-playback.ppm" \
    "$work"/frames-wsteps/*.png || fail "pelvano, $how: the playback of wsteps.fli never showed"
  if [ "$how" = destroy ]; then
    timeout "$(scaled 30)" xdotool windowclose "$window"
  else
    key ctrl+c ctrl+c
  fi
  finish "pelvano-$how" 255
  [ -s "$work/pelvano-$how.err" ] && fail "pelvano, $how: $(cat "$work/pelvano-$how.err")"
  # Ended in graphics mode, there is no text screen to leave.
  [ -s "$work/pelvano-$how.out" ] && fail "pelvano, $how: ended after the playback"
done

step "direct play: after a file that set every colour, one that sets only 0-15 shows the BIOS's others"
"$bin/window_test_animation" "$work/pelvano/palette-sixteen.fli"
mkdir -p "$work/frames-sixteen"
"$bin/fli2png" "$work/pelvano/palette-sixteen.fli" "$work/frames-sixteen" >/dev/null
start sixteen "$work/pelvano" "$bin/pelvano" --window wsteps.fli palette-sixteen.fli
wait_until 30 "a frame of wsteps.fli in the window" "" shows_a_frame "$work/shot-first.ppm" \
  "$work"/frames-wsteps/*.png || fail "direct play: wsteps.fli never showed"
key n  # on to the next file
wait_for picture "$work/frames-sixteen/0001.png"
key q
finish sixteen 0

step "a 400 x 100 FLC at square pixels, in its 8-bit colours, resized"
"$bin/window_test_animation" "$work/wide.flc"
mkdir -p "$work/frames-wide"
"$bin/fli2png" "$work/wide.flc" "$work/frames-wide" >/dev/null
start wide "$work" "$bin/window_demo_flow" --flc "$work/wide.flc"
# wide_frames: the numbers of the frames the next screenshots show, until two differ.
wide_frames() {
  local seen=() matches end=$(($(now_ms) + $(scaled 60) * 1000))
  while (($(now_ms) < end)); do
    shoot "$work/shot-wide.ppm" || continue
    if matches=$("$bin/window_shot_check" frames "$work/shot-wide.ppm" "$work"/frames-wide/*.png); then
      [ ${#seen[@]} -gt 0 ] && [ "${seen[-1]}" != "$matches" ] && { echo "${seen[*]} $matches"; return 0; }
      seen+=("$matches")
    fi
    sleep 0.1
  done
  convert "$work/shot-wide.ppm" "$work/failed-shot.png"
  fail "wide.flc: no two of its frames shown within $(scaled 60) s (seen: ${seen[*]}; see $work/failed-shot.png)"
}
echo "wide.flc: frames seen: $(wide_frames)"
timeout "$(scaled 30)" xdotool windowsize "$window" 1000 600
echo "wide.flc in 1000 x 600: frames seen: $(wide_frames)"
key space
finish wide 0

echo "window journeys: all passed"
