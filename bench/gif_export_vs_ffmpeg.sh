#!/usr/bin/env bash
# Wall time and size of a whole GIF export, `fli2gif FILE OUT.gif` against ffmpeg as people run
# it, `ffmpeg -i FILE OUT.gif`, on the same 10,000-frame animation (byte-run key frames, line
# deltas of moving discs, palette changes). Runs alternate, so that whatever else the machine does
# falls on both alike; the medians are compared, the fastest runs shown beside. Fails when fli2gif
# takes more than half of ffmpeg's time or writes a larger GIF.
#
#   bench/gif_export_vs_ffmpeg.sh [BUILD_DIR] [RUNS]      (default: build, 7 runs)
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
runs=${2:-7}
fli2gif=$build/bin/fli2gif
maker=$build/bin/make_long_animation
for program in "$fli2gif" "$maker"; do
  [ -x "$program" ] || { echo "missing $program: build the targets fli2gif and make_long_animation" >&2; exit 2; }
done
command -v ffmpeg >/dev/null || { echo "ffmpeg is not installed (scripts/deps)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=$work/long.fli
"$maker" "$file" 10000

# run OUT COMMAND...: the wall time of one run in microseconds, OUT removed first.
run() {
  local out=$1 start end
  shift
  rm -f "$out"
  sync -f "$work"
  start=$(date +%s%N)
  "$@" >/dev/null 2>"$work/err" || {
    echo "failed: $* ($(cat "$work/err"))" >&2
    exit 2
  }
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
fastest() { sort -n | head -n 1; }

# One untimed run of each first: the file in the page cache, the programs loaded.
run "$work/ours.gif" "$fli2gif" "$file" "$work/ours.gif" >/dev/null
run "$work/theirs.gif" ffmpeg -v error -i "$file" "$work/theirs.gif" >/dev/null

ours=() theirs=()
for ((i = 0; i < runs; i++)); do
  ours+=("$(run "$work/ours.gif" "$fli2gif" "$file" "$work/ours.gif")")
  theirs+=("$(run "$work/theirs.gif" ffmpeg -v error -i "$file" "$work/theirs.gif")")
done
pick() { local how=$1; shift; printf '%s\n' "$@" | "$how"; }
a=$(pick median "${ours[@]}") b=$(pick median "${theirs[@]}")
af=$(pick fastest "${ours[@]}") bf=$(pick fastest "${theirs[@]}")
as=$(stat -c %s "$work/ours.gif") bs=$(stat -c %s "$work/theirs.gif")

echo "file: 10,000 frames + ring frame, $(stat -c %s "$file") bytes; $runs runs each, alternating; load $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
echo "fli2gif FILE OUT.gif    : median $((a / 1000)) ms, fastest $((af / 1000)) ms, GIF $as bytes"
echo "ffmpeg -i FILE OUT.gif  : median $((b / 1000)) ms, fastest $((bf / 1000)) ms, GIF $bs bytes"
awk -v a="$a" -v b="$b" -v af="$af" -v bf="$bf" -v as="$as" -v bs="$bs" 'BEGIN {
  printf "ratio fli2gif / ffmpeg: time %.3f median (%.3f fastest; target: at most 0.500), size %.3f (target: at most 1.000)\n", a / b, af / bf, as / bs
  exit (a * 2 <= b && as <= bs) ? 0 : 1
}'
