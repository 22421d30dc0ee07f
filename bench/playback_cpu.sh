#!/bin/sh
# Processor time of a playback against its wall time: plays a generated animation of about ten
# seconds on the real clock, with a host that presents nothing, and reports CPU time / wall time
# and how well the frame deadlines were kept. Builds nothing itself.
#
#   bench/playback_cpu.sh [BIN_DIR]     BIN_DIR: the build's bin folder (default build/bin)
#
# Exit status 0 when CPU time is at most 10 % of wall time and every deadline was kept.
set -eu
bin_dir=${1:-build/bin}
probe="$bin_dir/playback_cpu"
if [ ! -x "$probe" ]; then
  echo "playback_cpu.sh: $probe not found; build the target playback_cpu first" >&2
  exit 2
fi
exec "$probe"
