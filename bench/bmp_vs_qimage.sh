#!/usr/bin/env bash
# ReadBmp against QImage on the same bytes, in one run of bench/bmp_bench:
# a 630 x 470 8-bit picture, a 4000 x 3000 24-bit one and an RLE8 one. The
# two readers run in pairs of alternating order, and every run's picture is
# checked against the other reader's after its timing (bmp_bench says how);
# a run that fails its check fails the script.
# usage: PAIRS=5 bench/bmp_vs_qimage.sh [BUILD-DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
out=$(mktemp /tmp/velmora-bmp-bench-XXXXXX.json)
trap 'rm -f "$out"' EXIT
QT_QPA_PLATFORM=offscreen "$build/bench/bmp_bench" --pairs="${PAIRS:-5}" \
    --benchmark_out="$out" --benchmark_out_format=json >/dev/null
python3 - "$out" <<'PY'
import json, statistics, sys
names = {"0": "630 x 470, 8 bits", "1": "4000 x 3000, 24 bits", "2": "630 x 470, RLE8"}
times = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("error_occurred"):
        sys.exit(f"{b['name']}: {b.get('error_message')}")
    who, sample, pair = b["name"].split("/")
    times[(who, sample.split(":")[1], pair)] = b["real_time"]
for sample, name in names.items():
    pairs = sorted({p for (_, s, p) in times if s == sample})
    ours = [times[("Ours", sample, p)] for p in pairs]
    qt = [times[("QtImage", sample, p)] for p in pairs]
    ratios = [a / b for a, b in zip(ours, qt)]
    print(f"{name:22s} ours {statistics.median(ours):10.1f} us   QImage {statistics.median(qt):10.1f} us   "
          f"ratio ours/QImage median {statistics.median(ratios):.3f} "
          f"(min {min(ratios):.3f}, max {max(ratios):.3f}, {len(pairs)} pairs)")
PY
