#!/usr/bin/env bash
# Draws the README's picture of the main window (a made-up sample list after a trim run) into
# docs/screenshot.png, without a display.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CW_BUILD_DIR:-$root/build}"
cmake --build "$build" --target cw_screenshot >/dev/null
QT_QPA_PLATFORM=offscreen "$build/src/app/cw_screenshot" "$root/docs/screenshot.png" 2>/dev/null
