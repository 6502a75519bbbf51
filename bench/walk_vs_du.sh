#!/usr/bin/env bash
# GetDirectorySize + CountFiles over 100,000 files in 1,000 directories,
# against `du -sb` and `find -type f | wc -l` on the same tree.
# usage: bench/walk_vs_du.sh [BUILD-DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
work=$(mktemp -d /tmp/velmora-walk-XXXXXX)
trap 'rm -rf "$work"' EXIT
python3 - "$work/tree" <<'PY'
import os, sys
root = sys.argv[1]
for d in range(1000):
    folder = os.path.join(root, f"group{d // 100:02d}", f"dir{d:04d}")
    os.makedirs(folder)
    for f in range(100):
        with open(os.path.join(folder, f"file{f:03d}.dat"), "wb") as out:
            out.write(b"x" * ((d * 100 + f) % 4096))
PY
export XDG_DATA_HOME="$work/machine"
mkdir -p "$XDG_DATA_HOME/velmora-install"
echo "T: fixed $work/tree" > "$XDG_DATA_HOME/velmora-install/drives"
"$build/bench/walk_tool" 'T:\'
du -sb "$work/tree"
python3 "$top/bench/compare.py" -n "${RUNS:-7}" \
    "$build/bench/walk_tool 'T:\\'" \
    "du -sb $work/tree && find $work/tree -type f | wc -l"
