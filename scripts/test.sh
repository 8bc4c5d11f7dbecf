#!/usr/bin/env bash
# Installs what is missing, builds Quillet and runs every test. No display is needed.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/deps.sh"
dir="${QUILLET_TEST_BUILD:-$top/build}"
"$top/scripts/build.sh" "$dir" "$@"
export QT_QPA_PLATFORM=offscreen
cd "$dir"
ctest --output-on-failure -j"$(nproc)"
