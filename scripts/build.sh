#!/usr/bin/env bash
# Configures and builds Quillet. Usage: build.sh BUILD_DIR [CMAKE OPTIONS...]
# QUILLET_JOBS sets how many jobs run at once (default: one a core), on a machine shared with others.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
dir="$1"; shift
cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${QUILLET_BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
cmake --build "$dir" -j"${QUILLET_JOBS:-$(nproc)}"
