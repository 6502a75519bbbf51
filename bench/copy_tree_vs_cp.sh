#!/usr/bin/env bash
# The installation copy of a generated CD of about 2 GB (10,000 small files
# in 200 demo folders, and four large ones) through the Copying dialog,
# against `cp -r` of the same trees on the same file system; then the dialog
# against the copy functions alone, which is what the status line, the bar
# and the animation cost. The tree lives in a temporary folder that is
# deleted afterwards. usage: bench/copy_tree_vs_cp.sh [BUILD-DIR] [DIRECTORY]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
base=${2:-/tmp}
need=$((7 * 1024 * 1024)) # KiB: the tree and two copies, with room to spare
avail=$(df -Pk "$base" | awk 'NR == 2 {print $4}')
[ "$avail" -ge "$need" ] || { echo "not enough free space in $base (need 7 GiB)"; exit 1; }
work=$(mktemp -d "$base/velmora-copytree-XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 - "$work/cd" <<'PY'
import os, random, sys
root = sys.argv[1]
rng = random.Random(1998)
block = os.urandom(1 << 20)
for d in range(200):
    tree = "bin" if d < 100 else "src"
    folder = os.path.join(root, tree, f"Demo{d:03d}", "Release" if d % 3 == 0 else "")
    os.makedirs(folder, exist_ok=True)
    for f in range(50):
        size = rng.randint(1024, 60 * 1024)
        with open(os.path.join(folder, f"file{f:02d}.{'exe' if f == 0 else 'dat'}"), "wb") as out:
            out.write(block[:size])
for i in range(4):
    with open(os.path.join(root, "src", f"Demo{100 + i:03d}", f"media{i}.bin"), "wb") as out:
        for _ in range(420):
            out.write(os.urandom(1 << 20))
PY
du -sh "$work/cd"
export XDG_DATA_HOME="$work/machine"
mkdir -p "$XDG_DATA_HOME/velmora-install"
echo "T: fixed $work" > "$XDG_DATA_HOME/velmora-install/drives"
before="rm -rf $work/ours $work/peer; sync"
echo "== the Copying dialog against cp -r"
python3 "$top/bench/compare.py" -n "${RUNS:-3}" --before "$before" \
    "$build/bench/copy_tree_tool dialog $work/cd 'T:\\ours'" \
    "mkdir $work/peer && cp -r $work/cd/bin $work/cd/src $work/peer/"
echo "== the copy inside the dialog (status line, bar, animation) against the copy functions alone (ours: the dialog)"
# Each pair runs in the other order than the one before, so neither side
# always finds the caches as the other left them.
run() { eval "$before"; "$build/bench/copy_tree_tool" "$1" "$work/cd" 'T:\ours' 2>/dev/null; }
for i in $(seq $((2 * ${RUNS:-3}))); do
    if [ $((i % 2)) -eq 1 ]; then d=$(run dialog); e=$(run engine); else e=$(run engine); d=$(run dialog); fi
    echo "$d $e"
done | python3 "$top/bench/ratio.py" wall processor
