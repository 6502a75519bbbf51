#!/usr/bin/env bash
# Runs every fuzz target for a bounded time (FUZZ_SECONDS, default 60) from
# its seed corpus, as many at once as there are processors; any finding
# fails. scripts/fuzz.sh [DIR]: DIR is a build tree that already holds the
# fuzz targets (scripts/test.sh passes its sanitizer build); without it, a
# clang build of its own is made in build-fuzz.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-60}
shopt -s nullglob
targets=("$top"/fuzz/*_fuzz.cpp)
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets"; exit 0; }
dir=${1:-}
if [ -z "$dir" ]; then
    dir=build-fuzz
    # Everything in this build is instrumented, build-time generators
    # included; what they leave at exit is judged by the same list as the
    # tests'.
    LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp:print_suppressions=0" \
        CC=clang CXX=clang++ "$top/scripts/build.sh" "$dir" \
        -DVELMORA_FUZZ=ON -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
build="$top/$dir"

# One target: its own copy of the seed corpus, its log in the build tree.
fuzz_one() {
    local name=$1 corpus="$top/fuzz/corpus/${1%_fuzz}" work status=0
    work=$(mktemp -d)
    [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
    QT_QPA_PLATFORM=offscreen \
        LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp:print_suppressions=0" \
        "$build/fuzz/$name" -max_total_time="$seconds" -max_len=1048576 -timeout=10 \
        -artifact_prefix="$build/$name-" "$work" >"$build/$name.log" 2>&1 || status=$?
    rm -rf "$work"
    return $status
}

at_once=$(nproc)
names=()
for source in "${targets[@]}"; do
    names+=("$(basename "$source" .cpp)")
done
failed=()
for ((i = 0; i < ${#names[@]}; i += at_once)); do
    batch=("${names[@]:i:at_once}")
    pids=()
    echo "fuzzing ${batch[*]} for ${seconds}s"
    for name in "${batch[@]}"; do
        fuzz_one "$name" &
        pids+=("$!")
    done
    for j in "${!pids[@]}"; do
        wait "${pids[$j]}" || failed+=("${batch[$j]}")
    done
done
for name in ${failed[@]+"${failed[@]}"}; do
    echo "== $name found something:"
    tail -40 "$build/$name.log"
done
[ ${#failed[@]} -eq 0 ]
