#!/usr/bin/env bash
# The installation copy of a generated CD through the Copying dialog (the
# whole program, start to end) against `cp -r` of the same trees on the same
# file system, in pairs of alternating order; every copy is compared with
# the CD afterwards, untimed. The CD's shape is one or more of:
#   mixed2g    about 2 GB: 10,000 small files in 200 demo folders and four
#              large files of 420 MiB
#   small10k   10,000 small files in 200 demo folders
#   small100k  100,000 small files in 1,000 folders
#   flat50k    50,000 small files in one folder
#   deep100    20 small files in each of 100 nested one-letter folders
# Beside `cp -r` run two more peers: two `cp -r` at once, each copying half
# of the trees (whole folders and files, shared out by size), which is what
# a copy that keeps two cores busy could reach; and `cp -r && sync`, a copy
# that is on the disk when it ends. Each side's processor time is shown
# beside its wall time, also per file. Each comparison runs once on the
# machine as it is and once beside two busy processes (BUSY="0 2", the
# default, says so), where a second core is not there for the taking. For
# mixed2g the dialog is also timed against the copy functions alone, which
# is what the status line, the bar and the animation cost.
#
# The trees and their copies live in a temporary folder of DIRECTORY
# (default /tmp), deleted afterwards; the big shapes (mixed2g, small100k) go
# to BIG-DIRECTORY instead when it is given: a tmpfs such as /dev/shm takes
# the disk out of the figures. The folder's file system is printed with
# each shape.
# usage: SHAPES="small10k deep100" RUNS=3 BUSY="0 2" bench/copy_tree_vs_cp.sh [BUILD-DIR] [DIRECTORY] [BIG-DIRECTORY]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/machine.sh"
build=${1:-$top/build}
small_base=${2:-/tmp}
big_base=${3:-$small_base}
shapes=${SHAPES:-mixed2g small10k small100k flat50k deep100}
runs=${RUNS:-3}
busy=${BUSY:-0 2}

for shape in $shapes; do
    base=$small_base
    case "$shape" in mixed2g | small100k) base=$big_base ;; esac
    need=$((768 * 1024)) # KiB: the tree and three copies
    [ "$shape" = mixed2g ] && need=$((9 * 1024 * 1024))
    avail=$(df -Pk "$base" | awk 'NR == 2 {print $4}')
    [ "$avail" -ge "$need" ] || { echo "not enough free space in $base for $shape"; exit 1; }
    work=$(mktemp -d "$base/velmora-copytree-XXXXXX")
    trap 'rm -rf "$work"' EXIT
    python3 - "$work/cd" "$shape" <<'PY'
import os, random, sys
root, shape = sys.argv[1], sys.argv[2]
rng = random.Random(1998)
block = os.urandom(1 << 16)

def small(folder, count, name="file{:05d}.dat"):
    os.makedirs(folder, exist_ok=True)
    for f in range(count):
        with open(os.path.join(folder, name.format(f)), "wb") as out:
            out.write(block[:rng.randint(256, 60 * 1024)])

if shape in ("mixed2g", "small10k"):
    for d in range(200):
        tree = "bin" if d < 100 else "src"
        small(os.path.join(root, tree, f"Demo{d:03d}", "Release" if d % 3 == 0 else ""), 50)
elif shape == "small100k":
    for d in range(1000):
        tree = "bin" if d < 500 else "src"
        small(os.path.join(root, tree, f"Demo{d // 10:03d}", f"Part{d % 10}"), 100)
elif shape == "flat50k":
    small(os.path.join(root, "bin", "Demo"), 50000)
    os.makedirs(os.path.join(root, "src"))
elif shape == "deep100":
    folder = os.path.join(root, "bin")
    for level in range(100):
        folder = os.path.join(folder, chr(ord("a") + level % 26))
        small(folder, 20, "f{:02d}.dat")
    os.makedirs(os.path.join(root, "src"))
else:
    sys.exit(f"unknown shape {shape}")
if shape == "mixed2g":
    for i in range(4):
        with open(os.path.join(root, "src", f"Demo{100 + i:03d}", f"media{i}.bin"), "wb") as out:
            for _ in range(420):
                out.write(os.urandom(1 << 20))
PY
    files=$(find "$work/cd" -type f | wc -l)
    echo "== $shape: $files files, $(du -sh "$work/cd" | cut -f1)," \
        "in $base ($(df -PT "$base" | awk 'NR == 2 {print $2}'))"
    # The two halves for the second peer: the parts (whole folders and
    # files, each weighed by its bytes and a little for its own work) are
    # shared out largest first, each to the lighter half; while the heavier
    # half is more than 55% of the whole, the largest folder is opened into
    # its entries and the parts are shared out again. So folders stay whole
    # where they can, and each cp copies as few separate parts as it may.
    python3 - "$work/cd" "$work/half" <<'PY'
import os, sys
root, out = sys.argv[1], sys.argv[2]
weights = {}
def weigh(path):
    full = os.path.join(root, path)
    if not os.path.isdir(full) or os.path.islink(full):
        weights[path] = os.lstat(full).st_size + 16384
    else:
        weights[path] = 16384 + sum(weigh(os.path.join(path, n)) for n in os.listdir(full))
    return weights[path]
def share(parts):
    halves, loads = ([], []), [0, 0]
    for p in sorted(parts, key=lambda p: -weights[p]):
        k = loads.index(min(loads))
        halves[k].append(p)
        loads[k] += weights[p]
    return halves, max(loads)
parts = ["bin", "src"]
total = sum(weigh(p) for p in parts)
while True:
    halves, heavier = share(parts)
    folders = [p for p in parts if os.path.isdir(os.path.join(root, p))
               and os.listdir(os.path.join(root, p))]
    if heavier <= 0.55 * total or not folders:
        break
    big = max(folders, key=lambda p: weights[p])
    parts.remove(big)
    parts += [os.path.join(big, n) for n in os.listdir(os.path.join(root, big))]
for k in range(2):
    with open(f"{out}{k}", "w") as f:
        f.write("".join(p + "\n" for p in halves[k]))
with open(f"{out}-folders", "w") as f:
    f.write("".join(p + "\n" for p in sorted({os.path.dirname(p) for p in parts} - {""})))
print(f"two halves of {len(parts)} parts, the heavier {heavier / total:.0%} of the whole")
PY
    emulated_machine "$work"
    before="rm -rf $work/ours $work/peer $work/peer2 $XDG_DATA_HOME/velmora-install/install-record.txt*; sync"
    same() { echo "diff -rq $work/cd/bin $1/bin >/dev/null && diff -rq $work/cd/src $1/src >/dev/null"; }
    # The folders that hold the parts are made first, so that neither cp
    # makes one the other is making.
    halves="mkdir $work/peer2 && cd $work/peer2 && xargs -r -d '\\n' -a $work/half-folders mkdir -p -- \
        && cd $work/cd && { xargs -r -d '\\n' -a $work/half0 cp -r --parents -t $work/peer2 -- & a=\$!; \
             xargs -r -d '\\n' -a $work/half1 cp -r --parents -t $work/peer2 -- & b=\$!; \
             wait \$a && wait \$b; }"
    for others in $busy; do
        echo "-- the Copying dialog (whole program) against cp -r, two cp -r at once and cp -r && sync" \
            "(load average $(cut -d' ' -f1 /proc/loadavg))"
        python3 "$top/bench/compare.py" -n "$runs" --busy "$others" --files "$files" \
            --before "$before" --check-ours "$(same "$work/ours")" \
            --check-peer "$(same "$work/peer")" --name "cp -r" \
            --check-peer "$(same "$work/peer2")" --name "2 x cp -r" \
            --check-peer "$(same "$work/peer")" --name "cp -r+sync" \
            "$build/bench/copy_tree_tool dialog $work/cd 'T:\\ours'" \
            "mkdir $work/peer && cp -r $work/cd/bin $work/cd/src $work/peer/" \
            "$halves" \
            "mkdir $work/peer && cp -r $work/cd/bin $work/cd/src $work/peer/ && sync"
    done
    if [ "$shape" = mixed2g ]; then
        echo "-- the copy inside the dialog (status line, bar, animation) against the copy functions alone (ours: the dialog)"
        # Each pair runs in the other order than the one before, so neither side
        # always finds the caches as the other left them.
        run() { eval "$before"; "$build/bench/copy_tree_tool" "$1" "$work/cd" 'T:\ours' 2>/dev/null; }
        for i in $(seq $((2 * runs))); do
            if [ $((i % 2)) -eq 1 ]; then d=$(run dialog); e=$(run engine); else e=$(run engine); d=$(run dialog); fi
            echo "$d $e"
        done | python3 "$top/bench/ratio.py" wall processor
    fi
    rm -rf "$work"
    trap - EXIT
done
