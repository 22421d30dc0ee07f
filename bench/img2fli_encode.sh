#!/usr/bin/env bash
# Re-encodes the 10,000-frame bench file with img2fli and, as the reference line, with the
# project's own greedy FLI writer, pinned to one core, RUNS times each in the same run; prints the
# median frames per second of both, img2fli's speed as a share of the writer's, and each file's
# size against the original.
#
#   bench/img2fli_encode.sh [BUILD_DIR] [RUNS]      (default: build, 3 runs)
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
runs=${2:-3}
bench=$build/bin/img2fli_encode_bench
[ -x "$bench" ] || { echo "missing $bench: configure with -DPELVANO_BENCH=ON and build it" >&2; exit 2; }

json=$(mktemp)
trap 'rm -f "$json"' EXIT
taskset -c 0 "$bench" --benchmark_repetitions="$runs" --benchmark_format=json \
  --benchmark_out="$json" --benchmark_out_format=json >/dev/null
python3 - "$json" <<'PY'
import json, sys
medians = {b["run_name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]
           if b.get("aggregate_name") == "median"}
ours, writer = medians["Img2fliReencode"], medians["WriterReencode"]
for name, b in (("img2fli", ours), ("greedy writer", writer), ("playback only", medians["PlayOnly"])):
    print("%-14s %9.0f frames/s  size %.4f of the original" % (name, b["items_per_second"], b["size_ratio"]))
print("img2fli: %.3f of the writer's speed, %.4f of its size" % (
    ours["items_per_second"] / writer["items_per_second"], ours["size_ratio"] / writer["size_ratio"]))
PY
