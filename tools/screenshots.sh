#!/usr/bin/env bash
# Takes the README's pictures of the program as it is now: the main screen,
# the menu with the keyboard's highlight, the folder view of Explore CD, the
# wizard's destination page, the Copying dialog part-way through, the
# Uninstall confirmation and the message that names what Uninstall kept (a
# file of the user's with a 200-character name, and a folder of theirs). It drives the built program (build/cd/setup, started
# from its CD folder as scripts/run.sh does) on a private X server with a
# Windows 95-looking window manager, clicks and types as a person would, and
# writes docs/*.png. Rerun it whenever one of those screens changes:
#
#   tools/screenshots.sh [BUILD_DIR]      (default: build)
#
# It never touches your own machine directory: HOME and the XDG folders point
# into a temporary folder for the run, and the program copies from a
# temporary copy of the sample CD. Everything it made is deleted at the end.
#
# The copy of the sample CD alone ends too quickly to be caught, so the
# temporary CD also carries EXTRA_FILES (default 6000) files of EXTRA_KB KiB
# (default 64) in folders under src/Samples: a larger CD, copied by the
# unchanged program.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
docs="$top/docs"
extra_files=${EXTRA_FILES:-6000}
extra_kb=${EXTRA_KB:-64}
timeout=${SCREENSHOT_TIMEOUT:-120} # seconds any one screen may take to come

die() {
    echo "screenshots: $*" >&2
    exit 1
}

[ -x "$build/cd/setup" ] || die "no $build/cd/setup: build first (cmake --build build)"
for tool in Xvfb icewm xdotool import convert identify; do
    command -v "$tool" >/dev/null ||
        die "$tool is missing: scripts/install-deps.sh installs it (packages xvfb, icewm, xdotool, imagemagick)"
done

# A private home for the run, and the clean-up of all it starts.
. "$top/tools/private_session.sh"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

# The larger CD: the sample CD as built, plus the extra media files.
cd_dir="$work/cd"
cp -a "$build/cd" "$cd_dir"
for ((i = 1; i <= extra_files; i++)); do
    # A hundred files a folder: the dialog's bar moves a step a folder.
    printf -v folder '%s/src/Samples/Sample%03d' "$cd_dir" $(((i - 1) / 100 + 1))
    printf -v name 'texture%04d.raw' "$i"
    mkdir -p "$folder"
    head -c "$((extra_kb * 1024))" /dev/urandom >"$folder/$name"
done
cd_files=$(find "$cd_dir/bin" "$cd_dir/src" -type f | wc -l)

# A current DirectX on the machine, so the wizard ends on its folder page
# and the installation asks nothing more.
mkdir -p "$machine/drive_c/Windows/System"
cp "$cd_dir/DirectX/d3drm.dll" "$machine/drive_c/Windows/System/"
# The CD as drive D:, as on the real disc, so the views name it "D:\".
echo "D: cdrom $cd_dir" >"$machine/drives"

# The X server picks a free display itself and says which.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
deadline=$((SECONDS + 30))
until [ -s "$work/display" ]; do
    ((SECONDS < deadline)) || die "Xvfb did not start: $(cat "$work/xvfb.log")"
    sleep 0.1
done
DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
export DISPLAY

cat >"$HOME/.icewm/preferences" <<'EOF'
ShowTaskBar=0
TaskBarAutoHide=0
ClickToFocus=1
FocusOnAppRaise=1
RequestFocusOnAppRaise=1
EOF
echo 'Theme="win95/default.theme"' >"$HOME/.icewm/theme"
icewm >"$work/icewm.log" 2>&1 &
pids+=($!)

# The visible window whose title is exactly $1 (a regular expression), once
# it is there; not window $2, when given (a box of the same title that is
# going away).
window() {
    local deadline=$((SECONDS + timeout)) id
    while ((SECONDS < deadline)); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -vx "${2:-none}" |
            head -n1 || true)
        if [ -n "$id" ]; then
            echo "$id"
            return
        fi
        sleep 0.1
    done
    die "no window \"$1\" within ${timeout}s"
}

# Saves window $1 as docs/$2, with the frame the window manager drew round
# it; a picture of 256 colours or fewer is stored with a palette.
shoot() {
    local id=$1 out="$docs/$2" raw="$work/$2"
    import -silent -frame -window "$id" "$raw"
    if [ "$(identify -format %k "$raw")" -le 256 ]; then
        convert "$raw" -strip PNG8:"$out"
    else
        convert "$raw" -strip "$out"
    fi
    echo "wrote $out"
}

# Clicks at ($2, $3) inside window $1.
click() {
    xdotool mousemove --window "$1" "$2" "$3" click 1
}

# Presses key $2 in window $1 once it has the focus.
press() {
    xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
    xdotool key --clearmodifiers "$2"
}

mkdir -p "$docs"
(cd "$cd_dir" && exec ./setup) >"$work/setup.log" 2>&1 &
setup_pid=$!
pids+=("$setup_pid")

# The main window shows the splash first and the menu once its pictures are
# loaded. The menu is there when a patch of the window, away from the lit
# button, shows the menu picture (the client area starts 5 pixels in, inside
# the window's frame and edge).
main=$(window "Velmora Install")
convert "$top/resources/main256.bmp" -crop 300x120+20+340 +repage "$work/menu-patch.png"
deadline=$((SECONDS + timeout))
while :; do
    ((SECONDS < deadline)) || die "the menu did not show within ${timeout}s"
    import -silent -window "$main" -crop 300x120+25+345 +repage "$work/window-patch.png"
    differ=$(compare -metric AE -fuzz 2% "$work/menu-patch.png" "$work/window-patch.png" null: 2>&1 || true)
    [ "${differ%% *}" = 0 ] && break
    sleep 0.2
done
# Install is lit until the pointer goes over another button.
shoot "$main" main-screen.png

# The keys: Down twice lights Run Demos, with the focus rectangle round it.
press "$main" Down
xdotool key --clearmodifiers Down
convert "$top/resources/rundemos256.bmp" -crop 150x16+20+56 +repage "$work/lit-patch.png"
deadline=$((SECONDS + timeout))
while :; do
    ((SECONDS < deadline)) || die "the keys did not light Run Demos within ${timeout}s"
    import -silent -window "$main" -crop 150x16+451+79 +repage "$work/window-patch.png"
    differ=$(compare -metric AE -fuzz 2% "$work/lit-patch.png" "$work/window-patch.png" null: 2>&1 || true)
    [ "${differ%% *}" = 0 ] && break
    sleep 0.2
done
shoot "$main" menu-keys.png

# Return runs it: the folder view of the demos over the menu; then, back on
# the menu, Down and Return run Explore CD: the CD's root a step below it.
xdotool key --clearmodifiers Return
demos=$(window 'D:\\bin')
press "$main" Down
xdotool key --clearmodifiers Return
root=$(window 'D:\\')
sleep 0.5 # the window manager's frame settles
shoot "$root" folder-view.png
press "$root" Escape
press "$demos" ctrl+w

# Install: the wizard's first page.
click "$main" 520 34
page=$(window "Destination Directory")
shoot "$page" destination.png
press "$page" alt+n
page=$(window "Start Menu Folder")
press "$page" Return

# The copy, caught once half of the CD's files have arrived.
copying=$(window "Copying")
target="$machine/drive_c/Velmora"
deadline=$((SECONDS + timeout))
while :; do
    ((SECONDS < deadline)) || die "the copy did not get half-way within ${timeout}s"
    copied=$( (find "$target" -type f 2>/dev/null || true) | wc -l)
    ((copied * 2 >= cd_files)) && break
    sleep 0.05
done
shoot "$copying" copying.png
copied=$(find "$target" -type f | wc -l)
((copied < cd_files)) ||
    die "the copy ended before its picture was taken: raise EXTRA_FILES (now $extra_files)"

# The end of the installation, then Uninstall up to its question.
done_box=$(window "Message")
press "$done_box" Return
# The message names the installation before its settings are written;
# Uninstall asks only once they are there.
deadline=$((SECONDS + timeout))
until grep -qi '"Install"=' "$machine/user.reg" 2>/dev/null; do
    ((SECONDS < deadline)) || die "the installation's settings were not written within ${timeout}s"
    sleep 0.1
done
# Files of the user's in the installation: one with a long name without
# blanks, and a folder.
long_name=$(printf 'Notes_%.0s' {1..33})
long_name="${long_name}END.txt"
echo note >"$target/bin/$long_name"
mkdir -p "$target/bin/My drafts"
echo draft >"$target/bin/My drafts/one.txt"
click "$main" 520 62
question=$(window "Uninstall[?]")
shoot "$question" uninstall.png
press "$question" Return
kept=$(window "Message")
shoot "$kept" kept-message.png
press "$kept" Return
uninstalled=$(window "Message" "$kept")
press "$uninstalled" Return

# Exit.
click "$main" 520 160
deadline=$((SECONDS + timeout))
while kill -0 "$setup_pid" 2>/dev/null; do
    ((SECONDS < deadline)) || die "the program did not end on Exit within ${timeout}s"
    sleep 0.1
done
