#!/usr/bin/env bash
# ReadBmp against QImage on the same bytes, in one run of bench/bmp_bench:
# a 630 x 470 8-bit picture, a 4000 x 3000 24-bit one and an RLE8 one.
# usage: bench/bmp_vs_qimage.sh [BUILD-DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
out=$(mktemp /tmp/velmora-bmp-bench-XXXXXX.json)
trap 'rm -f "$out"' EXIT
QT_QPA_PLATFORM=offscreen "$build/bench/bmp_bench" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_out="$out" --benchmark_out_format=json
python3 - "$out" <<'PY'
import json, sys
names = {"0": "630 x 470, 8 bits", "1": "4000 x 3000, 24 bits", "2": "630 x 470, RLE8"}
times = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    who, sample = b["run_name"].split("/sample:")
    times[(who, sample)] = b["real_time"]
for sample, name in names.items():
    ours, qt = times[("Ours", sample)], times[("QtImage", sample)]
    print(f"{name:22s} ours {ours:10.1f} us   QImage {qt:10.1f} us   ratio ours/QImage {ours / qt:.3f}")
PY
