#!/usr/bin/env bash
# Builds both programs and makes the Debian package (cartwhittler_VERSION-1_ARCH.deb) in the
# build folder, build/ or $CW_BUILD_DIR. Extra arguments go to cmake's configure step.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CW_BUILD_DIR:-$root/build}"
# A package carries the window and no update host; cpack refuses a build folder without them.
"$root/scripts/build.sh" -DCW_BUILD_APP=ON -DCW_UPDATE_CHECK_HOST= "$@"
(cd "$build" && cpack -G DEB)
ls -1 "$build"/cartwhittler_*.deb
