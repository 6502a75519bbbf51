#!/usr/bin/env bash
# Builds every fuzz target with clang and runs each for a bounded time
# (FUZZ_SECONDS, default 60) from its seed corpus; any finding fails.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-60}
shopt -s nullglob
targets=("$top"/fuzz/*_fuzz.cpp)
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets"; exit 0; }
# Everything in this build is instrumented, build-time generators included;
# they run during the build, where leak reports at exit are not findings.
ASAN_OPTIONS=detect_leaks=0 CC=clang CXX=clang++ "$top/scripts/build.sh" build-fuzz \
    -DVELMORA_FUZZ=ON -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
for source in "${targets[@]}"; do
    name=$(basename "$source" .cpp)
    corpus="$top/fuzz/corpus/${name%_fuzz}"
    work=$(mktemp -d)
    [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
    echo "fuzzing $name for ${seconds}s"
    QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
        "$top/build-fuzz/fuzz/$name" -max_total_time="$seconds" -max_len=1048576 -timeout=10 \
        -artifact_prefix="$top/build-fuzz/$name-" "$work" >"$top/build-fuzz/$name.log" 2>&1 \
        || { tail -40 "$top/build-fuzz/$name.log"; rm -rf "$work"; exit 1; }
    rm -rf "$work"
done
