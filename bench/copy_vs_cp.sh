#!/usr/bin/env bash
# Copying a 1 GiB file with the installer's copy against `cp` on the same
# file system, in rounds of alternating order; after every run, untimed,
# the copy must be the source byte for byte.
# usage: RUNS=5 bench/copy_vs_cp.sh [BUILD-DIR] [DIRECTORY]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/machine.sh"
build=${1:-$top/build}
base=${2:-/tmp}
work=$(mktemp -d "$base/velmora-copy-XXXXXX")
trap 'rm -rf "$work"' EXIT
head -c $((1 << 30)) /dev/urandom > "$work/source.bin"
emulated_machine "$work"
python3 "$top/bench/compare.py" -n "${RUNS:-5}" --before "rm -f $work/ours.bin $work/cp.bin; sync" \
    --check-ours "cmp -s $work/source.bin $work/ours.bin" \
    --check-peer "cmp -s $work/source.bin $work/cp.bin" --name cp \
    "$build/bench/copy_tool 'T:\\source.bin' 'T:\\ours.bin'" \
    "cp $work/source.bin $work/cp.bin"
