#!/usr/bin/env bash
# Reads the FileVersion of every PE file under /usr, /opt and /root plus
# 2,000 copies of the sample CD's d3drm.dll, with our reader and with
# Debian's pefile (through the tests' peer script) on the same files, in
# rounds of alternating order. One untimed run of each first must agree on
# every file's version; after every timed run, untimed, its answer must be
# that agreed one.
# usage: RUNS=5 bench/version_vs_pefile.sh [BUILD-DIR]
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
ours="xargs -a $work/list -d '\n' $build/bench/version_tool > $work/ours.txt"
peer="xargs -a $work/list -d '\n' /usr/bin/python3 $top/tests/directx/pefile_peer.py > $work/peer.json"
versions="python3 $top/bench/pe_versions.py"
eval "$ours"
eval "$peer"
$versions "$work/ours.txt" > "$work/agreed.txt"
if ! $versions "$work/peer.json" | cmp -s - "$work/agreed.txt"; then
    echo "the two readers disagree:" >&2
    $versions "$work/peer.json" | diff "$work/agreed.txt" - | head -n 20 >&2
    exit 1
fi
echo "both read $(grep -c $'\t.' "$work/agreed.txt") versions"
python3 "$top/bench/compare.py" -n "${RUNS:-5}" --before "rm -f $work/ours.txt $work/peer.json" \
    --check-ours "$versions $work/ours.txt | cmp -s - $work/agreed.txt" \
    --check-peer "$versions $work/peer.json | cmp -s - $work/agreed.txt" --name pefile \
    "$ours" "$peer"
