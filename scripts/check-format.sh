#!/usr/bin/env bash
# Fails, naming the files, when a C++ source of the project differs from
# what clang-format makes of it (.clang-format at the root).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
mapfile -d '' files < <(find app bench directx engine fuzz image platform resources tests tools \
    uninstall wizard -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
clang-format --dry-run -Werror "${files[@]}"
