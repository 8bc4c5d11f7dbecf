#!/usr/bin/env bash
# Installs the Debian packages that building and testing Quillet need, when they are missing.
# Given package names, installs those (when missing) after the build's own.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libgl-dev
    libbenchmark-dev
    desktop-file-utils appstream shared-mime-info   # validators; the desktop caches of an install
    poppler-utils                           # pdftotext: the tests read the printed report back
    abiword                                 # the ticket files' tests open what is written in AbiWord
    dpkg-dev lintian man-db hicolor-icon-theme
    clang libclang-rt-14-dev clang-format   # fuzzers (libFuzzer) and the format check of CI
    xvfb xauth                              # bench-startup's run under X (xvfb-run)
    ser2net                                 # a real serial device server for the network port tests
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    sudo=()
else
    command -v sudo >/dev/null || { echo "These packages are missing and sudo is not available: ${missing[*]}" >&2; exit 1; }
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
