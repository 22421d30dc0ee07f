#!/usr/bin/env bash
# The page's decoding speed against the native fli2png on the same 10,000-frame animation: the
# system's player compiled as the page is (WebAssembly, run by Node.js's V8, chromium's engine)
# against `fli2png FILE -`, both playing the file once without real-time waits and writing no
# pictures. Runs alternate; the medians are compared: the page's decoding alone (timed inside,
# without Node.js's start, the compilation of its WebAssembly, the copy of the file into its
# memory, where the page keeps its files, and a first pass that V8's optimising compiler runs
# during) and its whole process beside (both passes).
#
#   bench/page_decode_vs_fli2png.sh [BUILD_DIR [WEB_BUILD_DIR [RUNS]]]  (default: build, build-web, 7)
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
web=${2:-$top/build-web}
runs=${3:-7}
for needed in "$build/bin/fli2png" "$build/bin/make_long_animation" "$web/bin/page_decode.js"; do
  [ -e "$needed" ] || { echo "missing $needed: build first (scripts/web for the page)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=$work/long.fli
"$build/bin/make_long_animation" "$file" 10000

now_us() { echo $(( $(date +%s%N) / 1000 )); }
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

: >"$work/native"; : >"$work/page"; : >"$work/page-process"
for _ in $(seq "$runs"); do
  start=$(now_us)
  "$build/bin/fli2png" "$file" - >/dev/null
  echo $(( $(now_us) - start )) >>"$work/native"
  start=$(now_us)
  line=$(node "$web/bin/page_decode.js" "$file")
  echo $(( $(now_us) - start )) >>"$work/page-process"
  # "10001 frames in 123.4 ms (...)"
  awk '{printf "%d\n", $4 * 1000}' <<<"$line" >>"$work/page"
done
native=$(median <"$work/native")
page=$(median <"$work/page")
page_process=$(median <"$work/page-process")
echo "fli2png (native, whole process):      median $(awk -v u="$native" 'BEGIN {printf "%.1f", u / 1000}') ms"
echo "page (WebAssembly, decoding alone):   median $(awk -v u="$page" 'BEGIN {printf "%.1f", u / 1000}') ms"
echo "page (WebAssembly, whole process):    median $(awk -v u="$page_process" 'BEGIN {printf "%.1f", u / 1000}') ms"
echo "ratio page / native: $(awk -v a="$page" -v b="$native" 'BEGIN {printf "%.2f", a / b}') (decoding alone; target at most 2)"
