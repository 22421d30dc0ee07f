#!/usr/bin/env bash
# Times `fli2png FILE -` against an independent decoder, `ffmpeg -threads 1 -i FILE -f null -`,
# both whole processes, side by side on the same 10,000-frame animation (byte-run key frames, line
# deltas, palette changes). Runs alternate; the fastest run of each is compared (whatever else the
# machine does only ever adds time), the medians are shown beside. Fails when fli2png takes more
# than 0.15 of ffmpeg's time, or a quarter of its largest resident memory. Times beside them a file
# manager's preview, `fli2png --size 256 FILE OUT.png`, which plays the whole file to find the
# frame with the most colours; fails when its fastest run takes 200 ms or more.
#
#   bench/fli2png_vs_ffmpeg.sh [BUILD_DIR] [RUNS]      (default: build, 7 runs)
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

# Elapsed wall time of one run of the command in microseconds, and its largest resident memory in
# KiB (kept in $work/rss.ours or $work/rss.theirs, as NAME says).
time_us() {
  local name=$1 start end
  shift
  start=$(date +%s%N)
  /usr/bin/time -f %M -a -o "$work/rss.$name" "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(( (end - start) / 1000 ))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
fastest() { sort -n | head -n 1; }

# One untimed run of each first, so that both find the file in the page cache.
"$fli2png" "$file" - >/dev/null
ffmpeg -v error -threads 1 -i "$file" -f null - >/dev/null

ours=()
theirs=()
previews=()
for ((i = 0; i < runs; i++)); do
  ours+=("$(time_us ours "$fli2png" "$file" -)")
  theirs+=("$(time_us theirs ffmpeg -v error -threads 1 -i "$file" -f null -)")
  previews+=("$(time_us preview "$fli2png" --size 256 "$file" "$work/preview.png")")
done
preview_us=$(printf '%s\n' "${previews[@]}" | fastest)
preview_median_us=$(printf '%s\n' "${previews[@]}" | median)
ours_us=$(printf '%s\n' "${ours[@]}" | fastest)
theirs_us=$(printf '%s\n' "${theirs[@]}" | fastest)
ours_median_us=$(printf '%s\n' "${ours[@]}" | median)
theirs_median_us=$(printf '%s\n' "${theirs[@]}" | median)

ours_rss=$(median <"$work/rss.ours")
theirs_rss=$(median <"$work/rss.theirs")

echo "file: 10,000 frames + ring frame, $(stat -c %s "$file") bytes; $runs runs each"
echo "fli2png FILE -                      : fastest $((ours_us / 1000)) ms, median $((ours_median_us / 1000)) ms"
echo "ffmpeg -threads 1 -i FILE -f null - : fastest $((theirs_us / 1000)) ms, median $((theirs_median_us / 1000)) ms"
echo "fli2png --size 256 FILE OUT.png     : fastest $((preview_us / 1000)) ms, median $((preview_median_us / 1000)) ms"
echo "max RSS: fli2png $((ours_rss / 1024)) MiB, ffmpeg $((theirs_rss / 1024)) MiB (medians); load $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v a="$ours_us" -v b="$theirs_us" -v am="$ours_median_us" -v bm="$theirs_median_us" \
  -v ar="$ours_rss" -v br="$theirs_rss" -v p="$preview_us" -v pm="$preview_median_us" 'BEGIN {
  printf "ratio fli2png / ffmpeg: %.3f fastest, %.3f median (target: at most 0.150); memory %.3f (target: below 0.250)\n", a / b, am / bm, ar / br
  printf "ratio preview / ffmpeg: %.3f fastest, %.3f median (target: the preview under 200 ms)\n", p / b, pm / bm
  exit (a <= 0.15 * b && ar * 4 < br && p < 200000) ? 0 : 1
}'
