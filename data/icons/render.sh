#!/usr/bin/env bash
# Renders the application icon's PNG sizes from the SVG into this folder. The PNGs are kept in
# the tree so that neither the build nor the installed program needs an SVG renderer; run this
# again after changing the SVG and commit the results. Needs rsvg-convert (librsvg2-bin).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
svg="$here/../org.quillet.Quillet.svg"
for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "$here/${size}x${size}"
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "$here/${size}x${size}/org.quillet.Quillet.png" "$svg"
done
