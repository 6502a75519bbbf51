#!/usr/bin/env bash
# Removing an installation of about 10,000 files (200 demo folders of 50
# files, a shortcut for each program; DEMOS=2000 makes it 100,000) through the Deleting dialog, with
# every record check, against `rm -rf` of the same trees on the same file
# system, in alternating order. Each run installs afresh and copies the
# installed trees for the peer first (not timed), and both removed trees are
# checked to be gone afterwards (not timed either). Two figures: the
# dialog's removal alone (its timer message), and the whole program from
# start to end, each against the whole `rm -rf`; then the processor time of
# the whole program (every thread, user and system) against rm's, and per
# file. Last, one untimed run of each under `strace -f -c` counts the system
# calls a file. BUSY=2 runs two busy processes beside both for the whole
# comparison, as on a machine with other work; PIN=CPU runs both sides on
# that one processor (the removal then deletes on its window's thread).
# usage: [DEMOS=N] [RUNS=N] [BUSY=N] [PIN=CPU] bench/uninstall_vs_rm.sh [BUILD-DIR] [DIRECTORY]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/machine.sh"
build=${1:-$top/build}
base=${2:-/tmp}
work=$(mktemp -d "$base/velmora-uninstall-XXXXXX")
busy=()
stop_busy() {
    for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
    busy=()
}
trap 'stop_busy; rm -rf "$work"' EXIT
python3 - "$work/cd" "${DEMOS:-200}" <<'PY'
import os, random, sys
root = sys.argv[1]
rng = random.Random(1998)
block = os.urandom(1 << 16)
demos = int(sys.argv[2])
for d in range(demos):
    tree = "bin" if d < demos // 2 else "src"
    folder = os.path.join(root, tree, f"Demo{d:04d}", "Release" if d % 3 == 0 else "")
    os.makedirs(folder, exist_ok=True)
    for f in range(50):
        with open(os.path.join(folder, f"file{f:02d}.{'exe' if f == 0 else 'dat'}"), "wb") as out:
            out.write(block[:rng.randint(256, 16 * 1024)])
PY
emulated_machine "$work"
programs="$XDG_DATA_HOME/velmora-install/drive_c/Windows/Start Menu/Programs"

prepare() {
    rm -rf "$work/ours" "$work/peer"
    "$build/bench/uninstall_tool" install 'T:\cd' 'T:\ours' >/dev/null
    mkdir "$work/peer"
    cp -a "$work/ours" "$work/peer/tree"
    cp -a "$programs/Velmora" "$work/peer/links"
    sync
}
# Each prints its figures, then the process's wall and processor time.
pin=()
[ -n "${PIN:-}" ] && pin=(taskset -c "$PIN")
ours() { "$top/bench/process_time.py" "${pin[@]}" "$build/bench/uninstall_tool" remove; }
peer() { "$top/bench/process_time.py" "${pin[@]}" rm -rf "$work/peer"; }
# The system calls of one run of COMMAND and every thread it starts.
count_calls() {
    strace -f -c -o "$work/calls" "$@" >/dev/null
    awk '$NF == "total" { print $(NF - 2) }' "$work/calls"
}
prepare
files=$(find "$work/ours" -type f | wc -l)
echo "installed: $files files, $(find "$programs/Velmora" -type f | wc -l) shortcuts"
# One untimed run of each first, so both find the program and the caches warm.
ours >/dev/null
peer >/dev/null
prepare
for _ in $(seq "${BUSY:-0}"); do
    sh -c 'while :; do :; done' &
    busy+=("$!")
done
echo "== the Deleting dialog against rm -rf of the same trees (ours: its removal alone, then the whole program; processor time of the whole program), ${BUSY:-0} busy processes beside them${PIN:+, both on processor $PIN}"
for i in $(seq $((2 * ${RUNS:-3}))); do
    prepare
    if [ $((i % 2)) -eq 1 ]; then o=$(ours); p=$(peer); else p=$(peer); o=$(ours); fi
    [ -e "$work/ours" ] && { echo "the installation directory is still there"; exit 1; }
    [ -e "$programs/Velmora" ] && { echo "the Start Menu folder is still there"; exit 1; }
    [ -e "$work/peer" ] && { echo "rm -rf left the peer's tree"; exit 1; }
    read -r work_ms cpu_ms whole_ms process_ms process_cpu <<<"$o"
    read -r rm_ms rm_cpu <<<"$p"
    echo "$work_ms $process_ms $process_cpu $rm_ms $rm_ms $rm_cpu" >&3
    echo "run $i: removal $work_ms ms (processor $cpu_ms ms, whole dialog $whole_ms ms), whole program $process_ms ms (processor $process_cpu ms, $((process_cpu * 1000 / files)) µs a file), rm -rf $rm_ms ms (processor $rm_cpu ms, $((rm_cpu * 1000 / files)) µs a file)" >&2
done 3> >(python3 "$top/bench/ratio.py" removal whole-program processor)
# Not before the busy processes are gone: `wait` waits for them too.
stop_busy
wait
prepare
ours_calls=$(count_calls "${pin[@]}" "$build/bench/uninstall_tool" remove)
rm_calls=$(count_calls "${pin[@]}" rm -rf "$work/peer")
[ -e "$work/ours" ] || [ -e "$work/peer" ] && { echo "a traced removal left its tree"; exit 1; }
python3 -c 'import sys; o, r, f = map(int, sys.argv[1:]); print(f"system calls: ours {o} ({o / f:.2f} a file), rm -rf {r} ({r / f:.2f} a file), ratio {o / r:.3f}")' \
    "$ours_calls" "$rm_calls" "$files"
