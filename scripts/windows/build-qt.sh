#!/usr/bin/env bash
# Cross-builds Qt 6 base for 64-bit Windows with MinGW-w64 from Debian's qt6-base source
# package, against the host's Qt tools (moc, rcc, uic from Debian's Qt of the same version):
#   scripts/windows/build-qt.sh [--configure-only] PREFIX
# Core, Gui, Widgets, Network, Test and the Windows platform plugin (qwindows) go to PREFIX;
# sources and the build tree to PREFIX/.work (or $CW_WIN_WORK). It takes hours on two cores.
#
# Qt is built shared (DLLs): users can replace Qt's LGPL libraries, which a static build would
# allow only by shipping our object files for relinking; the platform and style plugins load
# the way Qt means them to; and the one-file program is the command line, which has no Qt.
# The DLLs carry libgcc and libstdc++ statically (see toolchain.cmake), so only
# libwinpthread-1.dll goes beside them; it is copied into PREFIX/bin.
set -euo pipefail

configure_only=0
if [ "${1:-}" = "--configure-only" ]; then
  configure_only=1
  shift
fi
if [ $# -ne 1 ] || [ "${1#-}" != "$1" ]; then
  echo "usage: $0 [--configure-only] PREFIX" >&2
  exit 2
fi
prefix="$(realpath -m "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
work="${CW_WIN_WORK:-$prefix/.work}"
triplet=x86_64-w64-mingw32
# shellcheck source-path=SCRIPTDIR source=debsrc.sh
. "$here/debsrc.sh"

if [ -s "$prefix/share/cw-win-deps/qt6-base" ]; then
  echo "Qt for Windows is already in $prefix (from $(cat "$prefix/share/cw-win-deps/qt6-base"))"
  exit 0
fi

# The host Qt must be the very version of the source: Debian's qt6-base-dev(-tools) is.
packages=(
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
  dpkg-dev cmake ninja-build perl pkg-config qt6-base-dev qt6-base-dev-tools
)
debsrc_install_packages "${packages[@]}"

mkdir -p "$work"
debsrc_init "$work"
srcdir="$(debsrc_fetch qt6-base "$work/src")"
build="$work/build-qt6-base"
host_cmake="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake"
echo "== Qt for Windows from $(basename "$srcdir"), build tree $build"

start=$SECONDS
# Only the modules the window and its tests use are built. Features left out: SQL, printing,
# D-Bus, OpenGL and Vulkan (the window draws with the raster engine), XML and Concurrent (no
# use), the Direct2D platform plugin (qwindows is the one in use), and tablet events: Debian's
# source leaves out Wacom's wintab headers, which the Windows plugin needs for them; pens
# still arrive as mouse input.
cmake -G Ninja -S "$srcdir" -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$here/toolchain.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake" \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF \
  -DFEATURE_vulkan=OFF -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF -DFEATURE_tabletevent=OFF \
  -DFEATURE_direct2d=OFF \
  -DFEATURE_gui=ON -DFEATURE_widgets=ON -DFEATURE_network=ON -DFEATURE_testlib=ON
echo "configured in $((SECONDS - start)) s"
[ "$configure_only" = 1 ] && exit 0

cmake --build "$build" --parallel "$(nproc)"
cmake --install "$build"
mkdir -p "$prefix/bin" "$prefix/share/cw-win-deps"
install -m 644 "/usr/$triplet/lib/libwinpthread-1.dll" "$prefix/bin/"
test -f "$prefix/plugins/platforms/qwindows.dll"
basename "$srcdir" >"$prefix/share/cw-win-deps/qt6-base"
echo "Qt for Windows built in $((SECONDS - start)) s into $prefix"
echo "Use it with -DCMAKE_TOOLCHAIN_FILE=$here/toolchain.cmake -DCW_WIN_DEPS=$prefix"
