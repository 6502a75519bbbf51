#!/usr/bin/env bash
# Reads the FileVersion of every PE file under /usr, /opt and /root plus
# 2,000 copies of the sample CD's d3drm.dll, with our reader and with
# Debian's pefile (through the tests' peer script) on the same files.
# usage: bench/version_vs_pefile.sh [BUILD-DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
work=$(mktemp -d /tmp/velmora-version-XXXXXX)
trap 'rm -rf "$work"' EXIT
for i in $(seq 2000); do cp "$build/cd/DirectX/d3drm.dll" "$work/d3drm$i.dll"; done
find /usr /opt /root -xdev -type f \( -iname '*.exe' -o -iname '*.dll' -o -iname '*.efi' \) \
    2>/dev/null | head -2000 > "$work/list"
ls "$work"/*.dll >> "$work/list"
export XDG_DATA_HOME="$work/machine"
echo "$(wc -l < "$work/list") files"
python3 "$top/bench/compare.py" -n 5 \
    "xargs -a $work/list -d '\n' $build/bench/version_tool" \
    "xargs -a $work/list -d '\n' /usr/bin/python3 $top/tests/directx/pefile_peer.py"
