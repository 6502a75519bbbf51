#!/usr/bin/env bash
# What an installation costs when there is nothing to copy: the Copying
# dialog's whole program (start, its 100 ms timer, the empty trees, the
# record, the end) on a CD whose bin and src are empty, against a bare Qt
# program that shows a dialog and waits for the same 100 ms timer (the
# framework's floor), and against `cp -r` of the same empty trees. Rounds
# of the three in rotating order; each copy is checked to be there and
# empty afterwards, untimed. BUSY=2 runs it all beside two busy processes
# (a loaded machine; the pairs keep the comparison fair).
# usage: RUNS=21 BUSY=0 bench/fixed_cost.sh [BUILD-DIR] [DIRECTORY]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/machine.sh"
build=${1:-$top/build}
base=${2:-/tmp}
work=$(mktemp -d "$base/velmora-fixed-XXXXXX")
busy=()
trap 'kill ${busy[@]+"${busy[@]}"} 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq "${BUSY:-0}"); do
    (while :; do :; done) &
    busy+=("$!")
done
mkdir -p "$work/cd/bin" "$work/cd/src"
emulated_machine "$work"

ms() { echo $((($2 - $1) / 1000000)); }
ours() {
    rm -rf "$work/ours" "$XDG_DATA_HOME/velmora-install/install-record.txt"
    local start end
    start=$(date +%s%N)
    "$build/bench/copy_tree_tool" dialog "$work/cd" 'T:\ours' >/dev/null 2>&1
    end=$(date +%s%N)
    [ -d "$work/ours/bin" ] && [ -z "$(ls -A "$work/ours/bin")" ] || { echo "the copy is wrong" >&2; exit 1; }
    ms "$start" "$end"
}
bare() {
    local start end
    start=$(date +%s%N)
    "$build/bench/bare_dialog" 2>/dev/null
    end=$(date +%s%N)
    ms "$start" "$end"
}
peer() {
    rm -rf "$work/peer"
    mkdir "$work/peer"
    local start end
    start=$(date +%s%N)
    cp -r "$work/cd/bin" "$work/cd/src" "$work/peer/"
    end=$(date +%s%N)
    [ -d "$work/peer/bin" ] || { echo "cp -r made nothing" >&2; exit 1; }
    ms "$start" "$end"
}
# Once each untimed, so all three find their files in the cache.
ours >/dev/null
bare >/dev/null
peer >/dev/null
echo "== an empty CD: ours, a bare Qt dialog with the same timer, cp -r (medians of ${RUNS:-21} rounds," \
    "beside ${BUSY:-0} busy processes; load average $(cut -d' ' -f1 /proc/loadavg))"
for i in $(seq "${RUNS:-21}"); do
    case $((i % 3)) in
    0) o=$(ours); b=$(bare); p=$(peer) ;;
    1) b=$(bare); p=$(peer); o=$(ours) ;;
    2) p=$(peer); o=$(ours); b=$(bare) ;;
    esac
    echo "$o $o $b $p"
done | python3 "$top/bench/ratio.py" against-bare-dialog against-cp
