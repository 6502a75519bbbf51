#!/usr/bin/env bash
# Fails, naming them, when a function of ours is linked into no program:
# scripts/check-dead-code.sh [BUILD_DIR]
#
# The programs are what a user or the build runs: the shipped program
# (setup), the DirectX setup library stand-in (DSETUP.dll) and the artwork
# generator. Tests, benchmarks and fuzzers are not programs here, so a
# function that only they reach counts as dead; the few that are the edge
# of the world a test stands in for are listed, each with its reason, in
# scripts/dead-code-allowed.txt.
#
# How: the product is built without tests into a tree of its own, unoptimised
# (so no call disappears into its caller) with every function in a section of
# its own, and linked with --gc-sections, so the linker drops each function
# that nothing live reaches. A function defined in the product's libraries
# and missing from every program is dead. Only strong definitions count:
# inline functions and template instances are emitted where they are used
# and never stand alone. Virtual functions stay alive through their class's
# table, and moc's code through the class's meta-object. Names are compared
# demangled, so a constructor's or destructor's variants count as one.
set -euo pipefail
export LC_ALL=C
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$top/${1:-build-deadcode}

flags=(-DCMAKE_UNITY_BUILD=ON)
linker=
if command -v ld.lld >/dev/null; then
    linker=-fuse-ld=lld
fi
# Unoptimised, clang compiles the product in two thirds of GCC's time; what
# it defines and what the linker keeps are the same.
if command -v clang++ >/dev/null; then
    export CC=clang CXX=clang++
fi
cmake -S "$top" -B "$dir" -G Ninja -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF "${flags[@]}" \
    -DCMAKE_BUILD_TYPE=DeadCode -DCMAKE_CXX_FLAGS_DEADCODE= -DCMAKE_C_FLAGS_DEADCODE= \
    "-DCMAKE_CXX_FLAGS=-O0 -ffunction-sections -fdata-sections" \
    "-DCMAKE_EXE_LINKER_FLAGS=$linker -Wl,--gc-sections" \
    "-DCMAKE_SHARED_LINKER_FLAGS=$linker -Wl,--gc-sections" \
    "-DCMAKE_MODULE_LINKER_FLAGS=$linker -Wl,--gc-sections" >/dev/null
cmake --build "$dir" --target setup dsetup make_artwork >/dev/null

programs=("$dir/cd/setup" "$dir/cd/DSETUP.dll" "$dir/tools/make_artwork")
# Ours: every library the build made, but the tools' BMP writer, which the
# tests and benchmarks share with the artwork generator; and the stand-in's
# own code.
mapfile -t ours < <(find "$dir" -name '*.a' -not -path '*/tools/bmp/*' | sort)
ours+=("$dir"/tools/dsetup/CMakeFiles/dsetup.dir/*.o)

defined() { nm --defined-only "$@" 2>/dev/null; }
# Strong function definitions, as "name<TAB>where".
candidates=$(for file in "${ours[@]}"; do
    defined "$file" | awk -v where="${file#"$dir"/}" '$2 == "T" { print $3 "\t" where }'
done | c++filt | grep -v -e $'^non-virtual thunk to ' -e $'^virtual thunk to ' || true)
live=$(for program in "${programs[@]}"; do defined "$program" | cut -d' ' -f3-; done |
    c++filt | sort -u)
allowed=$( (grep -v -e "^#" -e "^$" "$top/scripts/dead-code-allowed.txt" || true) | sort -u)

dead=$(join -t$'\t' -v1 <(printf '%s\n' "$candidates" | sort -t$'\t' -k1,1) \
    <(printf '%s\n' "$live" "$allowed" | sort -u) || true)
# An entry the list no longer needs is named, so the list stays short; it
# fails nothing, as a function that other work starts to call leaves it.
stale=$(comm -23 <(printf '%s\n' "$allowed" | sed '/^$/d') \
    <(printf '%s\n' "$candidates" | cut -f1 | sort -u | comm -23 - <(printf '%s\n' "$live")))
if [ -n "$stale" ]; then
    echo "Linked into a program or gone; take them off scripts/dead-code-allowed.txt:"
    printf '  %s\n' "$stale"
fi
if [ -n "$dead" ]; then
    echo "These functions are linked into no program (${programs[*]##*/});"
    echo "delete them, or list one that a test stands in for in scripts/dead-code-allowed.txt:"
    printf '%s\n' "$dead" | awk -F'\t' '{ printf "  %-40s %s\n", $2, $1 }' | sort
    exit 1
fi
echo "Every function of ours is linked into a program."
