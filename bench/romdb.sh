#!/usr/bin/env bash
# Builds and runs the ROM database benchmark (load, fill, filter) against standard tools.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CW_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh" >/dev/null
cmake --build "$build" --target bench_romdb >/dev/null
exec "$build/bench/bench_romdb" "$@"
