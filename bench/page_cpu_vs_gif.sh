#!/usr/bin/env bash
# The page's processor time against the browser's own GIF (bench/page_cpu_vs_gif.mjs), in
# Debian's chromium, headless.
#
#   bench/page_cpu_vs_gif.sh [BUILD_DIR [WEB_BUILD_DIR [ROUNDS [SECONDS]]]]  (default: build, build-web, 5, 6)
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
web=${2:-$top/build-web}
for needed in "$build/bin/window_cpu_animation" "$build/bin/fli2gif" "$web/pelvano.html" \
              "$top/node_modules/puppeteer-core"; do
  [ -e "$needed" ] || { echo "missing $needed: build first (scripts/web, scripts/deps)" >&2; exit 2; }
done
exec node "$top/bench/page_cpu_vs_gif.mjs" "$web/pelvano.html" "$build/bin" "${3:-5}" "${4:-6}"
