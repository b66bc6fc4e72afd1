#!/usr/bin/env bash
# Draws the README's pictures of the main window (a made-up sample list after a Verify and an
# Analyse), without a display: docs/screenshot.png in the default palette, docs/screenshot-dark.png
# in a dark one, docs/screenshot-de.png with the German translation.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CW_BUILD_DIR:-$root/build}"
cmake --build "$build" --target cw_screenshot >/dev/null
# The pictures show the program's own English texts (German only where asked), whatever the
# locale of the machine.
export LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen
"$build/src/app/cw_screenshot" "$root/docs/screenshot.png" 2>/dev/null
"$build/src/app/cw_screenshot" "$root/docs/screenshot-dark.png" dark 2>/dev/null
"$build/src/app/cw_screenshot" "$root/docs/screenshot-de.png" de 2>/dev/null
