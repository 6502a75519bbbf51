#!/usr/bin/env bash
# Installs what is missing, checks the format of the sources, and runs every
# test twice: in a normal build (the window tests then once more under load)
# and in a clang build under AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer, which also holds the fuzz targets; they then
# fuzz the parsers for a bounded time. Prints the time of each stage at the
# end.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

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

# lld links the many test programs faster than the default linker.
linker=()
if command -v ld.lld >/dev/null; then
    linker=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld
        -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld)
fi

stage "normal build"
"$top/scripts/build.sh" build ${linker[@]+"${linker[@]}"}

stage "tests"
ctest --test-dir "$top/build" --output-on-failure -j "$jobs"

# The programs that open windows once more, each test up to
# $VELMORA_STRESS_RUNS times, while two busy processes take the processors:
# a test that only passes on a quiet machine fails here.
stage "the window tests again, beside two busy processes"
busy=()
stop_busy() {
    for pid in ${busy[@]+"${busy[@]}"}; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    busy=()
}
trap stop_busy EXIT
trap 'exit 130' INT TERM
for _ in 1 2; do
    (while :; do :; done) &
    busy+=("$!")
done
ctest --test-dir "$top/build" --output-on-failure -j "$jobs" -L gui \
    --repeat "until-fail:${VELMORA_STRESS_RUNS:-3}"
stop_busy

# One clang build for the sanitizers and the fuzzers: every object is built
# with the fuzzers' coverage (harmless to the test programs), and only the
# fuzz targets link libFuzzer. Leaks are findings: what Qt and the system's
# libraries keep until exit is listed in scripts/lsan.supp, nothing of ours.
# The same settings hold while building, where the generators run too, and
# in ctest, whose first run starts each test program to list its tests.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
stage "sanitizer and fuzzer build (clang)"
CC=clang CXX=clang++ "$top/scripts/build.sh" build-sanitize -DVELMORA_SANITIZE=ON -DVELMORA_FUZZ=ON \
    -DVELMORA_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo ${linker[@]+"${linker[@]}"}

stage "tests under the sanitizers"
ctest --test-dir "$top/build-sanitize" --output-on-failure -j "$jobs"

stage "fuzz the parsers"
FUZZ_SECONDS=${FUZZ_SECONDS:-30} "$top/scripts/fuzz.sh" build-sanitize

report
echo "All tests passed."
