#!/usr/bin/env bash
# Draws the package icons from the application's mark (ui/public/vite.svg, the same mark the window icon and the
# favicon show) at the sizes the package lists. The PNG files are kept in the repository, so a build needs no
# drawing tool; run this again after the mark changes. Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
mark=ui/public/vite.svg
out=config/icons
mkdir -p "$out"
for entry in 32:32x32 128:128x128 256:128x128@2x; do
    size=${entry%%:*}
    name=${entry#*:}
    rsvg-convert --width "$size" --height "$size" --format png --output "$out/$name.png.tmp" "$mark"
    mv "$out/$name.png.tmp" "$out/$name.png"
done
