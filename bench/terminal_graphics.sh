#!/usr/bin/env bash
# One 640 x 480 frame for a terminal that draws pixels: our sixel encoder and libsixel's with the
# same fixed palette, repetitions interleaved in one run; prints both medians and the ratio, and
# the kitty painter's whole frame.
# Usage: bench/terminal_graphics.sh [BUILD_DIR] [REPETITIONS]   (default: build/, 15)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
repetitions="${2:-15}"
cmake --build "$build" --target terminal_graphics_bench >/dev/null
"$build/bin/terminal_graphics_bench" --benchmark_repetitions="$repetitions" \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null |
  awk -F, '$1 ~ /_median"$/ {
      name = $1; gsub(/"|_median/, "", name)
      # real_time is in the unit of the benchmark (ms)
      median[name] = $3
      printf "%-14s median %8.3f ms\n", name, $3
    }
    END {
      if (median["SixelOurs"] > 0)
        printf "libsixel / ours: %.1f (ours must stay under 3 ms)\n", median["SixelLibsixel"] / median["SixelOurs"]
    }'
