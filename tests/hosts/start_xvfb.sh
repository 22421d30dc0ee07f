# shellcheck shell=bash
# start_xvfb: an X server of the test's own, on a display number it picks itself and writes to
# descriptor 3, so that tests running side by side never share one. Needs $work, the array
# background (the processes the test ends at cleanup) and fail.
source "$(dirname "${BASH_SOURCE[0]}")/deadlines.sh"
start_xvfb() {
  another_xvfb xvfb -screen 0 1280x1024x24
  export DISPLAY=$xvfb_display
  unset WAYLAND_DISPLAY
}

# start_openbox: openbox on $DISPLAY, its log in $work/openbox.log and its process in
# $openbox_pid, once it has taken the screen (a window mapped before that gets no frame). An
# openbox that ends as it starts, unable to open a display that answers (now and then on a loaded
# machine), is started again, twice at most.
start_openbox() {
  local attempt
  for attempt in 1 2 3; do
    openbox >"$work/openbox.log" 2>&1 &
    openbox_pid=$!
    background+=("$openbox_pid")
    if wait_until 60 "openbox to take the screen of $DISPLAY" "" openbox_took_screen &&
      ! process_gone "$openbox_pid"; then
      return 0
    fi
    process_gone "$openbox_pid" && xdpyinfo >/dev/null 2>&1 || break
    echo "openbox ended as it started (attempt $attempt): $(cat "$work/openbox.log")" >&2
  done
  fail "openbox did not take the screen of $DISPLAY ($(openbox_state)): $(cat "$work/openbox.log")"
}
openbox_took_screen() {
  process_gone "$openbox_pid" && return 0  # no use waiting; the caller sees why
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}
openbox_state() {
  local server=answering
  xdpyinfo >/dev/null 2>&1 || server="not answering"
  if process_gone "$openbox_pid"; then echo "openbox ended; the X server is $server"; else
    echo "openbox runs; the X server is $server"; fi
}

# another_xvfb NAME XVFB_OPTION...: one more X server, its log in $work/NAME.log; its display in
# $xvfb_display and its process in $xvfb_pid. $xvfb_launcher, if set, is the command it runs
# under (such as `unshare --ipc`, which execs the server in the same process).
another_xvfb() {
  local name=$1
  shift
  ${xvfb_launcher:-} Xvfb -displayfd 3 "$@" -nolisten tcp 3>"$work/$name.display" \
    2>"$work/$name.log" &
  xvfb_pid=$!
  background+=("$xvfb_pid")
  wait_until 60 "Xvfb $* to tell its display" "" test -s "$work/$name.display" ||
    fail "Xvfb $* did not start: $(cat "$work/$name.log")"
  xvfb_display=":$(head -n 1 "$work/$name.display")"
}
