#!/usr/bin/env bash
# Installs what the benchmarks compare against and are driven with, beyond what the build
# needs: picocom inside xterm is bench-terminal's peer, on an X server of its own (Xvfb), and
# keys reach both through X as a user's do: XTEST key events (libXtst, loaded at run time)
# into the window that a window manager (openbox) has given the focus.
# The tests need none of these.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/deps.sh" picocom xterm xfonts-base xvfb xauth openbox libxtst6 libx11-6
