#!/usr/bin/env bash
# The program's whole path from the sample CD as a user's machine has it:
# makes ISO 9660 images of the built CD (Rock Ridge with the read-only modes
# CD makers give, and Joliet; and one of plain ISO 9660 names), mounts them
# read-only (the kernel's CD driver where there is one, fuseiso otherwise)
# and runs the disc tests of the app's test program from them.
#   scripts/disc-run.sh APP_TESTS CD_FOLDER
# Exits 77 (skipped) where the images cannot be made or mounted.
set -euo pipefail
tests=$1
cd=$2

skip() {
    echo "The disc run is skipped: $*"
    exit 77
}
[ "$(id -u)" = 0 ] || skip "mounting an image needs root"
command -v xorriso >/dev/null || skip "xorriso is not installed (scripts/packages.txt lists it)"

work=$(mktemp -d)
mounted=()
cleanup() {
    for dir in ${mounted[@]+"${mounted[@]}"}; do
        fusermount -u "$dir" 2>/dev/null || umount "$dir" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# -r: Rock Ridge with every file readable and none writable, as pressed.
make_image() {
    xorriso "$@" >"$work/xorriso.log" 2>&1 || {
        cat "$work/xorriso.log"
        exit 1
    }
}
make_image -as mkisofs -r -J -V VELMORA -o "$work/velmora.iso" "$cd"
make_image -outdev "$work/plain.iso" -rockridge off -joliet off -map "$cd" /

mount_image() {
    local image=$1 dir=$2
    mkdir -p "$dir"
    if grep -qw iso9660 /proc/filesystems &&
        mount -t iso9660 -o loop,ro "$image" "$dir" 2>/dev/null; then
        mounted+=("$dir")
        return 0
    fi
    if [ -w /dev/fuse ] && command -v fuseiso >/dev/null && fuseiso "$image" "$dir" -o ro; then
        mounted+=("$dir")
        return 0
    fi
    return 1
}
mount_image "$work/velmora.iso" "$work/disc" ||
    skip "neither the kernel nor fuseiso can mount an ISO image here"
mount_image "$work/plain.iso" "$work/plain" ||
    skip "neither the kernel nor fuseiso can mount an ISO image here"

VELMORA_DISC="$work/disc" VELMORA_PLAIN_DISC="$work/plain" "$tests" --gtest_filter='DiscRunTest.*'
