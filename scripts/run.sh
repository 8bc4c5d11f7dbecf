#!/usr/bin/env bash
# Installs what is missing, builds the three programs (not the tests and benchmarks) and starts
# Quillet. Arguments go to the program. The compiler's output goes to a log, shown on failure.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/deps.sh"
build="$top/build"
bin="$build/bin"
log="$build/run-build.log"
mkdir -p "$build"
echo "Building Quillet (the build's output goes to $log) ..."
if ! {
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${QUILLET_BUILD_TYPE:-RelWithDebInfo}" &&
        cmake --build "$build" -j"${QUILLET_JOBS:-$(nproc)}" --target quillet quillet-cli k4750-sim
} >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "The build failed; its whole output is in $log." >&2
    exit 1
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
    echo "There is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so the Quillet window cannot open."
    echo "Showing what Quillet does from the command line instead."
    echo
    exec "$top/src/sim/demo.sh" "$bin"
fi
exec "$bin/quillet" "$@"
