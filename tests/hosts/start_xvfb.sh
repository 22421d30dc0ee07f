# shellcheck shell=bash
# start_xvfb: an X server of the test's own, on a display number it picks itself and writes to
# descriptor 3, so that tests running side by side never share one. Needs $work, the array
# background (the processes the test ends at cleanup) and fail.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  background+=($!)
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -n 1 "$work/display")"
  unset WAYLAND_DISPLAY
}
