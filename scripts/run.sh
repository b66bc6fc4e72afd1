#!/usr/bin/env bash
# Builds and starts the program; arguments are passed on (folders to scan, images to add).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh"
build="${CW_BUILD_DIR:-$root/build}"
exec "$build/src/cli/cartwhittler-cli" "$@"
