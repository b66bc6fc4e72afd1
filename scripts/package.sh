#!/usr/bin/env bash
# Builds what the Debian package holds (the two programs and their files, no tests or
# benchmarks) with Debian's hardening flags, and makes the package
# (cartwhittler_VERSION-1_ARCH.deb) in build-package/, or $CW_BUILD_DIR. Extra arguments go to
# cmake's configure step.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export CW_BUILD_DIR="${CW_BUILD_DIR:-$root/build-package}"
"$root/scripts/bootstrap.sh"
cd "$root"  # dpkg-buildflags maps the current folder out of the debug paths
# The flags Debian builds its own packages with (dpkg-buildflags, all hardening on); the build
# type adds none of its own.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
# A package carries the window and no update host; cpack refuses a build folder without them.
CW_BUILD_TYPE=None "$root/scripts/build.sh" -DCW_BUILD_APP=ON -DCW_UPDATE_CHECK_HOST= \
  -DCW_BUILD_TESTS=OFF -DCW_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" "$@"
(cd "$CW_BUILD_DIR" && cpack -G DEB)
ls -1 "$CW_BUILD_DIR"/cartwhittler_*.deb
