#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program from the sample
# CD (build/cd), under Xvfb when there is no display.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" build
cd "$top/build/cd"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" ./setup "$@"
fi
exec ./setup "$@"
