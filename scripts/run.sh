#!/usr/bin/env bash
# Builds and starts the desktop program; arguments are passed on (folders to scan, images to add).
# Without a display the program says so and points to cartwhittler-cli.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh"
build="${CW_BUILD_DIR:-$root/build}"
exec "$build/src/app/cartwhittler" "$@"
