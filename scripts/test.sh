#!/usr/bin/env bash
# Installs what is missing, builds Quillet and runs every test. No display is needed.
# QUILLET_JOBS sets how many jobs build and test at once (default: one a core).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/deps.sh"
# The house layout first: a change that clang-format would rewrite fails here, as it does in CI.
if git -C "$top" rev-parse --git-dir >/dev/null 2>&1; then # a source tree without git has no list of files
    echo "== Format (clang-format, the committed .clang-format)"
    (cd "$top" && git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror)
fi
dir="${QUILLET_TEST_BUILD:-$top/build}"
"$top/scripts/build.sh" "$dir" "$@"
export QT_QPA_PLATFORM=offscreen
cd "$dir"
ctest --output-on-failure -j"${QUILLET_JOBS:-$(nproc)}"
