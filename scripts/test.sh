#!/usr/bin/env bash
# Installs what is missing, checks the format of the sources, and runs every
# test twice: in a normal build (the window tests under load, while the
# second build is made) and in a clang build under AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer, which also holds the fuzz targets; they then
# fuzz the parsers for a bounded time. The programs that test the threads
# run a third time, under ThreadSanitizer (scripts/tsan.sh), and the check
# that every function of ours is linked into a program
# (scripts/check-dead-code.sh) runs once, both as part of the load beside
# the window tests. Prints the time of each stage at the end.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
# The tests spend much of their time waiting on the disk (the record's
# syncs) and on windows, so twice as many at once keep the processors busy.
test_jobs=$((2 * jobs))

stages=()
stage_start=$SECONDS
# Closes the stage that is running and names the next one.
stage() {
    if [ -n "${stage_name:-}" ]; then
        stages+=("$(printf '%5ds  %s' $((SECONDS - stage_start)) "$stage_name")")
    fi
    stage_name=$1
    stage_start=$SECONDS
    [ -n "$stage_name" ] && echo "== $stage_name"
    return 0
}
report() {
    stage ""
    echo "Stage times (load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)):"
    printf '  %s\n' ${stages[@]+"${stages[@]}"}
    echo "  $(printf '%5ds' "$SECONDS")  in all"
}

stage "install what is missing"
"$top/scripts/install-deps.sh"

stage "format check"
"$top/scripts/check-format.sh"

# lld links the many test programs faster than the default linker. Each
# library's and program's sources are compiled a few to a unit, so the
# headers of Qt and gtest are parsed once per unit rather than once per
# source: the two builds take half the time. (A name a source keeps to
# itself must therefore differ from those of the other sources of its
# target; the build says so when one does not.)
flags=(-DCMAKE_UNITY_BUILD=ON)
if command -v ld.lld >/dev/null; then
    flags+=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld
        -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld)
fi

stage "normal build"
"$top/scripts/build.sh" build "${flags[@]}"

# The programs that open windows run in the next stage, under load.
stage "tests that open no window"
ctest --test-dir "$top/build" --output-on-failure -j "$test_jobs" -LE gui

# One clang build for the sanitizers and the fuzzers: the libraries the
# fuzzers link are built with their coverage, and only the fuzz targets
# link libFuzzer. Leaks are findings: what Qt and the system's
# libraries keep until exit is listed in scripts/lsan.supp, nothing of ours.
# The same settings hold while building, where the generators run too, and
# in ctest, whose first run starts each test program to list its tests.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# The programs that open windows, each test up to $VELMORA_STRESS_RUNS
# times, while the processors are busy: a test that only passes on a quiet
# machine fails here. What keeps them busy is the work of the next stages,
# which runs meanwhile (a compiler or a test on each processor): the
# sanitizer build and, beside it, the ThreadSanitizer build of the thread
# tests and those tests; and two busy processes once all of it is done.
stage "the window tests, up to ${VELMORA_STRESS_RUNS:-3} times each, beside the sanitizer builds"
build_log=$(mktemp)
tsan_log=$(mktemp)
pids=()
stop_all() {
    for pid in ${pids[@]+"${pids[@]}"}; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    pids=()
}
build_pid=
dead_pid=
# The builds run in sessions of their own, so a failure here stops all of
# them.
trap 'stop_all; for group in $build_pid $dead_pid; do kill -- "-$group" 2>/dev/null || true; done; rm -f "$build_log" "$tsan_log" "${dead_log:-}"' EXIT
trap 'exit 130' INT TERM
# The two builds run side by side, so that each fills the other's single-
# threaded links. Their status: 1 when the sanitizer build failed, 2 when
# the thread tests did (or their build).
# shellcheck disable=SC2016 # the inner shell's own variables
setsid bash -c '
    top=$1 build_log=$2 tsan_log=$3
    shift 3
    "$top/scripts/tsan.sh" build-tsan "$@" >"$tsan_log" 2>&1 &
    tsan=$!
    CC=clang CXX=clang++ "$top/scripts/build.sh" build-sanitize -DVELMORA_SANITIZE=ON -DVELMORA_FUZZ=ON \
        -DVELMORA_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >"$build_log" 2>&1 || exit 1
    wait "$tsan" || exit 2
' sanitizer-builds "$top" "$build_log" "$tsan_log" "${flags[@]}" &
build_pid=$!
# The check for dead code builds the product once more, unoptimised, in a
# tree of its own; it runs beside the sanitizer build and adds to the load.
dead_log=$(mktemp)
setsid "$top/scripts/check-dead-code.sh" >"$dead_log" 2>&1 &
dead_pid=$!
(
    # The processors stay busy when the builds and the thread tests are
    # over before the window tests.
    trap 'kill $(jobs -p) 2>/dev/null; exit 0' TERM
    while kill -0 "$build_pid" 2>/dev/null; do sleep 1; done
    for _ in 1 2; do (while :; do :; done) & done
    wait
) &
pids+=("$!")
ctest --test-dir "$top/build" --output-on-failure -j "$jobs" -L gui \
    --repeat "until-fail:${VELMORA_STRESS_RUNS:-3}"
stop_all

stage "the check for dead code: what is left of it"
dead_status=0
wait "$dead_pid" || dead_status=$?
dead_pid=
cat "$dead_log"
[ "$dead_status" -eq 0 ] || exit 1

stage "sanitizer builds and the tests under ThreadSanitizer: what is left of them"
status=0
wait "$build_pid" || status=$?
build_pid=
case $status in
0)
    tail -n 3 "$build_log"
    grep -E "PASSED" "$tsan_log" || true
    ;;
1)
    cat "$build_log"
    echo "The sanitizer build failed."
    exit 1
    ;;
*)
    cat "$tsan_log"
    echo "The thread tests failed under ThreadSanitizer (or their build did)."
    exit 1
    ;;
esac

stage "tests under the sanitizers"
ctest --test-dir "$top/build-sanitize" --output-on-failure -j "$test_jobs"

stage "fuzz the parsers"
FUZZ_SECONDS=${FUZZ_SECONDS:-30} "$top/scripts/fuzz.sh" build-sanitize

report
echo "All tests passed."
