# Sourced by the scripts that run the program under a display of their own
# (tools/screenshots.sh, tests/app/accessibility_bus.sh): a temporary folder
# `work` that goes at the end with every process listed in `pids` (newest
# first), and a private home in it, so the program's machine directory
# (`machine`), the window manager's and the desktop's settings are the
# run's own and the user's are never touched.
work=$(mktemp -d)
pids=()
cleanup() {
    # Only what the script started, newest first.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$HOME/.icewm"
mkdir -m 700 "$XDG_RUNTIME_DIR"
machine="$XDG_DATA_HOME/velmora-install"
