#!/usr/bin/env bash
# BuildOptimizedPalette(236) on a 12-megapixel photograph-like 24-bit
# picture, against ImageMagick's `convert IN.bmp +dither -colors 236 OUT.bmp`
# on the same file, in rounds of alternating order.
#
# ImageMagick is run by its own path, never through PATH (where a wrapper
# may stand in for it), and is checked to be a program of ImageMagick's
# before anything is timed. After every run, untimed, each side's result is
# checked: ours must report a palette of 236 colours or fewer, and
# ImageMagick's picture must hold no more than 236 colours.
# usage: CONVERT=/usr/bin/convert RUNS=5 bench/quantize_vs_convert.sh [BUILD-DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
convert=$(readlink -f "${CONVERT:-/usr/bin/convert}")
if [ "$(head -c 4 "$convert" 2>/dev/null | od -An -c | tr -d ' ')" != '177ELF' ]; then
    echo "$convert is not a program file (a script standing in for ImageMagick?)" >&2
    exit 1
fi
version=$("$convert" -version | head -n 1)
case "$version" in
*ImageMagick*) ;;
*)
    echo "$convert is not ImageMagick's: $version" >&2
    exit 1
    ;;
esac
echo "peer: $convert ($version)"

work=$(mktemp -d /tmp/velmora-quantize-XXXXXX)
trap 'rm -rf "$work"' EXIT
"$build/bench/quantize_tool" make "$work/photo.bmp" 4000 3000
# Z: is the host's root on the emulated machine.
windows="Z:$(echo "$work/photo.bmp" | tr / '\\')"
"$build/bench/quantize_tool" "$windows"
python3 "$top/bench/compare.py" -n "${RUNS:-5}" \
    --before "rm -f $work/ours.txt $work/out.bmp" \
    --check-ours "awk '\$2 == \"colours\" && \$1 >= 1 && \$1 <= 236 { ok = 1 } END { exit !ok }' $work/ours.txt" \
    --check-peer "n=\$('$convert' $work/out.bmp -format %k info:) && [ \"\$n\" -ge 1 ] && [ \"\$n\" -le 236 ]" \
    --name convert \
    "$build/bench/quantize_tool '$windows' > $work/ours.txt" \
    "'$convert' $work/photo.bmp +dither -colors 236 $work/out.bmp"
