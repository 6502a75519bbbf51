#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a normal
# build, the window tests again under load, and once under AddressSanitizer
# and UndefinedBehaviorSanitizer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
jobs=$(nproc)

echo "== build and test"
"$top/scripts/build.sh" build
ctest --test-dir "$top/build" --output-on-failure -j "$jobs"

# The programs that open windows once more, each test up to
# $VELMORA_STRESS_RUNS times, while two busy processes take the processors:
# a test that only passes on a quiet machine fails here.
echo "== the window tests again, beside two busy processes"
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

echo "== build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
"$top/scripts/build.sh" build-asan -DVELMORA_SANITIZE=ON -DVELMORA_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$top/build-asan" --output-on-failure -j "$jobs"

if [ -x "$top/scripts/fuzz.sh" ]; then
    echo "== fuzz the parsers for a bounded time"
    "$top/scripts/fuzz.sh"
fi
echo "All tests passed."
