#!/usr/bin/env bash
# Builds the programs that test the threads (the work queue; the copy's
# workers and the journal; the removal's workers) with clang under
# ThreadSanitizer, in a build tree of their own, and runs them at once.
# Nothing else of the program starts a thread, so nothing else is built.
# Every report fails its program: none is suppressed.
# usage: scripts/tsan.sh [DIR [cmake options...]]   (DIR: build-tsan)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-build-tsan}
shift || true
build="$top/$dir"

CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DVELMORA_TSAN=ON -DVELMORA_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
# The sample CD is what the copy's tests copy.
cmake --build "$build" --target platform_files_tests engine_windowless_tests \
    uninstall_engine_tests sample_cd

# The shortcut tests read their links with lnkinfo through QProcess, whose
# clone() the runtime of clang 14 cannot follow (it stops on a failed check
# of its own); they start no thread of ours, so they are left out here.
programs=(
    "platform/files/platform_files_tests"
    "engine/engine_windowless_tests --gtest_filter=-ShortcutsTest.*:ShortcutSetters.*"
    "uninstall/uninstall_engine_tests"
)
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
export QT_QPA_PLATFORM=offscreen
logs=()
pids=()
for program in "${programs[@]}"; do
    logs+=("$(mktemp)")
    # shellcheck disable=SC2086 # a program and its arguments
    "$build/tests/"$program >"${logs[-1]}" 2>&1 &
    pids+=("$!")
done
failed=0
for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then
        echo "${programs[$i]%% *}: $(grep -E '^\[  PASSED  \]' "${logs[$i]}")"
    else
        failed=1
        echo "== ${programs[$i]} failed under ThreadSanitizer:"
        cat "${logs[$i]}"
    fi
    rm -f "${logs[$i]}"
done
exit "$failed"
