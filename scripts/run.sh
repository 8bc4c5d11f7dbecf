#!/usr/bin/env bash
# Installs what is missing, builds Quillet and starts it. Arguments go to the program.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/deps.sh"
"$top/scripts/build.sh" "$top/build"
bin="$top/build/bin"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
    echo "There is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so the Quillet window cannot open."
    echo "Showing what Quillet does from the command line instead."
    echo
    exec "$top/src/sim/demo.sh" "$bin"
fi
exec "$bin/quillet" "$@"
