#!/usr/bin/env bash
# Wall time of a whole PNG export, `fli2png FILE DIR` against ffmpeg as people run it,
# `ffmpeg -i FILE DIR/%04d.png`, on the same 10,000-frame animation (byte-run key frames, line
# deltas, palette changes), each into an empty folder. Runs alternate, so that whatever else the
# machine does falls on both alike; the medians are compared, the fastest runs shown beside, with
# each program's largest resident memory. Fails when fli2png takes more than half of ffmpeg's time
# or more than a quarter of its memory.
#
#   bench/png_export_vs_ffmpeg.sh [BUILD_DIR] [RUNS]      (default: build, 7 runs)
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
runs=${2:-7}
fli2png=$build/bin/fli2png
maker=$build/bin/make_long_animation
for program in "$fli2png" "$maker"; do
  [ -x "$program" ] || { echo "missing $program: build the targets fli2png and make_long_animation" >&2; exit 2; }
done
for tool in ffmpeg /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/deps)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=$work/long.fli
"$maker" "$file" 10000

# run OUT_DIR COMMAND...: "wall_us max_rss_kb" of one run into an empty OUT_DIR.
run() {
  local out=$1 start end
  shift
  rm -rf "$out"
  mkdir "$out"
  sync -f "$work"
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>"$work/err" || {
    echo "failed: $* ($(cat "$work/err"))" >&2
    exit 2
  }
  end=$(date +%s%N)
  echo "$(((end - start) / 1000)) $(tail -n 1 "$work/rss")"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
fastest() { sort -n | head -n 1; }

# One untimed run of each first: the file in the page cache, the programs loaded.
run "$work/ours" "$fli2png" "$file" "$work/ours" >/dev/null
run "$work/theirs" ffmpeg -v error -i "$file" "$work/theirs/%04d.png" >/dev/null
[ "$(ls "$work/ours" | wc -l)" -eq "$(ls "$work/theirs" | wc -l)" ] || {
  echo "the two wrote different numbers of pictures" >&2
  exit 2
}

ours=() theirs=() ours_rss=() theirs_rss=()
for ((i = 0; i < runs; i++)); do
  read -r us kb < <(run "$work/ours" "$fli2png" "$file" "$work/ours")
  ours+=("$us") ours_rss+=("$kb")
  read -r us kb < <(run "$work/theirs" ffmpeg -v error -i "$file" "$work/theirs/%04d.png")
  theirs+=("$us") theirs_rss+=("$kb")
done
pick() { local how=$1; shift; printf '%s\n' "$@" | "$how"; }
a=$(pick median "${ours[@]}") b=$(pick median "${theirs[@]}")
af=$(pick fastest "${ours[@]}") bf=$(pick fastest "${theirs[@]}")
ar=$(pick median "${ours_rss[@]}") br=$(pick median "${theirs_rss[@]}")

echo "file: 10,000 frames + ring frame, $(stat -c %s "$file") bytes; $runs runs each, alternating; load $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
echo "fli2png FILE DIR              : median $((a / 1000)) ms, fastest $((af / 1000)) ms, max RSS $((ar / 1024)) MiB"
echo "ffmpeg -i FILE DIR/%04d.png   : median $((b / 1000)) ms, fastest $((bf / 1000)) ms, max RSS $((br / 1024)) MiB"
awk -v a="$a" -v b="$b" -v af="$af" -v bf="$bf" -v ar="$ar" -v br="$br" 'BEGIN {
  printf "ratio fli2png / ffmpeg: time %.3f median (%.3f fastest; target: at most 0.500), memory %.3f (target: below 0.250)\n", a / b, af / bf, ar / br
  exit (a * 2 <= b && ar * 4 < br) ? 0 : 1
}'
