# shellcheck shell=bash
# What a journey under an X server of its own starts with: $work (which the caller sets) emptied,
# the shared deadlines, every process it lists in the array background ended on every way out,
# fail, and an Xvfb of its own on $DISPLAY.
rm -rf "$work"
mkdir -p "$work"
background=()
source "$(dirname "${BASH_SOURCE[0]}")/deadlines.sh"
source "$(dirname "${BASH_SOURCE[0]}")/end_own_processes.sh"
cleanup() {
  end_own_processes "${background[@]}"
  wait 2>/dev/null || true
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
source "$(dirname "${BASH_SOURCE[0]}")/start_xvfb.sh"
start_xvfb
