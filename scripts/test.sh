#!/usr/bin/env bash
# Builds everything and runs every test. Extra arguments go to cmake's configure step; CI (.ci/run)
# adds -DCW_WERROR=ON in its own build folder, so warnings never break a developer's build/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh" -DCW_WERROR=OFF "$@"
build="${CW_BUILD_DIR:-$root/build}"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 600
