#!/usr/bin/env bash
# Installs what is missing, builds Quillet and runs every test. No display is needed.
# QUILLET_JOBS sets how many jobs build and test at once (default: one a core).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/deps.sh"
dir="${QUILLET_TEST_BUILD:-$top/build}"
"$top/scripts/build.sh" "$dir" "$@"
export QT_QPA_PLATFORM=offscreen
cd "$dir"
ctest --output-on-failure -j"${QUILLET_JOBS:-$(nproc)}"
