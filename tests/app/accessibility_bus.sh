#!/usr/bin/env bash
# Runs accessibility_bus.py against the program as a screen reader meets
# it: the program under a private Xvfb display, a session bus of its own with
# the desktop's accessibility bus, and a temporary HOME, so the user's own
# machine directory is never touched.
#   accessibility_bus.sh CD_DIR [--window-manager]
# CD_DIR holds the program (setup) as the sample CD lays it out. With
# --window-manager, IceWM runs on the display; without, no window manager
# does, and the program must take the keyboard itself.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd_dir=$(cd "$1" && pwd)
window_manager=${2:-}

for tool in Xvfb dbus-run-session xdotool; do
    command -v "$tool" >/dev/null ||
        { echo "$tool is missing: scripts/install-deps.sh installs it"; exit 1; }
done
[ -z "$window_manager" ] || command -v icewm >/dev/null ||
    { echo "icewm is missing: scripts/install-deps.sh installs it"; exit 1; }
# The accessibility bindings are Debian's, for Debian's Python.
python=/usr/bin/python3
"$python" -c 'import pyatspi' 2>/dev/null ||
    { echo "pyatspi is missing: scripts/install-deps.sh installs python3-pyatspi"; exit 1; }

# A private home for the run, and the clean-up of all it starts.
. "$here/../../tools/private_session.sh"
# A current DirectX on the machine, so the wizard asks only for the
# destination and the Start Menu folder.
mkdir -p "$machine/drive_c/Windows/System"
cp "$cd_dir/DirectX/d3drm.dll" "$machine/drive_c/Windows/System/"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_LINUX_ACCESSIBILITY_ALWAYS_ON QT_ACCESSIBILITY
export QT_QPA_PLATFORM=xcb

# The X server picks a free display itself and says which.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
until [ -s "$work/display" ]; do
    kill -0 "${pids[0]}" 2>/dev/null || { cat "$work/xvfb.log"; exit 1; }
    sleep 0.05
done
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"

if [ -n "$window_manager" ]; then
    printf 'ShowTaskBar=1\nClickToFocus=1\nFocusOnAppRaise=1\n' >"$HOME/.icewm/preferences"
    icewm >"$work/icewm.log" 2>&1 &
    pids+=($!)
    export VELMORA_BUS_TEST_WM=icewm
fi

cd "$cd_dir"
dbus-run-session -- "$python" "$here/accessibility_bus.py" "$cd_dir/setup" 2> >(grep -v -e 'Failed to set fd limit' -e 'Activating service' -e 'Successfully activated' >&2)
