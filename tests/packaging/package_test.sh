#!/usr/bin/env bash
# The Debian package as a user gets it: scripts/package builds it (and fails on any lintian error
# or warning), dpkg-deb unpacks it into a folder of its own, and the programs run from there in
# tmux, finding their installed data beside themselves.
# Usage: package_test.sh SOURCE_DIR
source "$(dirname "$0")/../hosts/terminal/tmux_harness.sh"
source_dir="$1"

# The test runs alone but on a machine that others may share: at most six build jobs, unless the
# caller chose a number.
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
dpkg-deb -x "${debs[0]}" "$WORK/root"
bin="$WORK/root/usr/bin"
share="$WORK/root/usr/share/pelvano"

# --- the DOS flow from the unpacked tree ------------------------------------------------------
mkdir "$WORK/empty"
start_pane 100 40
run "cd $WORK/empty && $bin/pelvano"
expect_exit 2
expect_screen "Invalid Config File, Please Run Setup.Exe"

finish
