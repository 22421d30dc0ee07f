#!/usr/bin/env bash
# The page idle (the menu, a paused playback) and real files at their own pace against the same
# files as GIFs (bench/page_idle_cpu.mjs), in Debian's chromium, headless.
#
#   bench/page_idle_cpu.sh [BUILD_DIR [WEB_BUILD_DIR [ROUNDS [SECONDS [FILE...]]]]]
#     (default: build, build-web, 5, 6, and fli-engines.fli and a.fli of ../shared/real-fli when
#     they are there)
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
web=${2:-$top/build-web}
rounds=${3:-5}
seconds=${4:-6}
shift $(( $# < 4 ? $# : 4 ))
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  for f in fli-engines.fli a.fli; do
    [ -f "$top/../shared/real-fli/$f" ] && files+=("$top/../shared/real-fli/$f")
  done
fi
for needed in "$build/bin/fli2gif" "$web/pelvano.html" "$top/node_modules/puppeteer-core"; do
  [ -e "$needed" ] || { echo "missing $needed: build first (scripts/web, scripts/deps)" >&2; exit 2; }
done
exec node "$top/bench/page_idle_cpu.mjs" "$web/pelvano.html" "$build/bin" "$rounds" "$seconds" "${files[@]}"
