#!/usr/bin/env bash
# Installs what is missing, checks the format of the sources, and runs every
# test: once in a normal build, the window tests again under load, and once
# under AddressSanitizer and UndefinedBehaviorSanitizer; then fuzzes the
# parsers for a bounded time. Prints the time of each stage at the end.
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

stage "normal build"
"$top/scripts/build.sh" build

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

stage "build under AddressSanitizer and UndefinedBehaviorSanitizer"
"$top/scripts/build.sh" build-asan -DVELMORA_SANITIZE=ON -DVELMORA_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug

stage "tests under the sanitizers"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$top/build-asan" --output-on-failure -j "$jobs"

stage "fuzz the parsers (a clang build of their own)"
FUZZ_SECONDS=${FUZZ_SECONDS:-30} "$top/scripts/fuzz.sh"

report
echo "All tests passed."
