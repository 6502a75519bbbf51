#!/usr/bin/env bash
# BuildOptimizedPalette(236) on a 12-megapixel photograph-like 24-bit
# picture, against ImageMagick's `convert IN.bmp +dither -colors 236 OUT.bmp`
# on the same file, in one run.
# usage: bench/quantize_vs_convert.sh [BUILD-DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
work=$(mktemp -d /tmp/velmora-quantize-XXXXXX)
trap 'rm -rf "$work"' EXIT
"$build/bench/quantize_tool" make "$work/photo.bmp" 4000 3000
# Z: is the host's root on the emulated machine.
windows="Z:$(echo "$work/photo.bmp" | tr / '\\')"
"$build/bench/quantize_tool" "$windows"
python3 "$top/bench/compare.py" -n 5 \
    "$build/bench/quantize_tool '$windows'" \
    "convert $work/photo.bmp +dither -colors 236 $work/out.bmp"
