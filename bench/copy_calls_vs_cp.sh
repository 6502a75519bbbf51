#!/usr/bin/env bash
# The floor under the copy's processor time per file: the system calls the
# installer's copy makes per file (an unnamed file, its times, its stamp,
# then its name: a file takes its name only when whole, and keeps the CD's
# time) against those `cp -r` makes, each alone on one thread with nothing
# around them (build/bench/copy_calls_tool), and `cp -r` itself, on the
# same tree of 10,000 small files in 100 folders (FILES=N for another
# count), in rounds of alternating order; every copy is compared with the
# tree afterwards, untimed. The ratio of the first two is what the
# guarantees cost per file before any of the program's own work.
# usage: RUNS=5 BUSY=0 bench/copy_calls_vs_cp.sh [BUILD-DIR] [DIRECTORY]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
base=${2:-/tmp}
files=${FILES:-10000}
work=$(mktemp -d "$base/velmora-copycalls-XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 - "$work/tree" "$files" <<'PY'
import os, random, sys
root, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(1998)
block = os.urandom(1 << 16)
for f in range(count):
    folder = os.path.join(root, f"Demo{f // 100:04d}")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, f"file{f % 100:03d}.dat"), "wb") as out:
        out.write(block[:rng.randint(256, 60 * 1024)])
PY
echo "== $files files in $base ($(df -PT "$base" | awk 'NR == 2 {print $2}'))," \
    "load average $(cut -d' ' -f1 /proc/loadavg)"
same() { echo "diff -rq $work/tree $1 >/dev/null"; }
python3 "$top/bench/compare.py" -n "${RUNS:-5}" --busy "${BUSY:-0}" --files "$files" \
    --before "rm -rf $work/ours $work/calls $work/peer" \
    --check-ours "$(same "$work/ours")" \
    --check-peer "$(same "$work/calls")" --name "cp's calls" \
    --check-peer "$(same "$work/peer")" --name "cp -r" \
    "$build/bench/copy_calls_tool ours $work/tree $work/ours" \
    "$build/bench/copy_calls_tool cp $work/tree $work/calls" \
    "cp -r $work/tree $work/peer"
