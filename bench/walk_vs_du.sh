#!/usr/bin/env bash
# GetDirectorySize + CountFiles over 100,000 files in 1,000 directories,
# against `du -sb` and `find -type f | wc -l` on the same tree, in rounds of
# alternating order.
#
# Both answers are checked after every run, untimed, against what the tree
# holds: ours must give the bytes of its files and their number; du's
# figure also counts the directories' own sizes, so it must be the files'
# bytes plus those, and find's count the number of files.
# usage: RUNS=7 bench/walk_vs_du.sh [BUILD-DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/machine.sh"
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
# What the tree holds, as the file system reports it.
read -r bytes files dir_bytes < <(python3 - "$work/tree" <<'PY'
import os, sys
root = sys.argv[1]
dirs = os.lstat(root).st_size  # du counts the root's own size too
files = size = 0
for folder, subdirs, names in os.walk(root):
    dirs += sum(os.lstat(os.path.join(folder, d)).st_size for d in subdirs)
    files += len(names)
    size += sum(os.lstat(os.path.join(folder, n)).st_size for n in names)
print(size, files, dirs)
PY
)
echo "the tree: $bytes bytes in $files files; du also counts $dir_bytes bytes of directories"

emulated_machine "$work" "$work/tree"
python3 "$top/bench/compare.py" -n "${RUNS:-7}" \
    --before "rm -f $work/ours.txt $work/peer.txt" \
    --check-ours "[ \"\$(cat $work/ours.txt)\" = '$bytes bytes in $files files' ]" \
    --check-peer "[ \"\$(cat $work/peer.txt)\" = \"\$(printf '%s\t%s\n%s' $((bytes + dir_bytes)) $work/tree $files)\" ]" \
    --name "du + find" \
    "$build/bench/walk_tool 'T:\\' > $work/ours.txt" \
    "{ du -sb $work/tree && find $work/tree -type f | wc -l; } > $work/peer.txt"
