#!/usr/bin/env bash
# Smoke check of the MinGW dependency builds in PREFIX (see build-deps.sh): cross-builds
# smoke.cpp against them, statically, and runs it under Wine in a throwaway Wine prefix.
#   scripts/windows/smoke.sh PREFIX [ARCHIVE...]   (archives, RAR too, are listed as well)
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 PREFIX [ARCHIVE...]" >&2
  exit 2
fi
prefix="$(realpath "$1")"
shift
here="$(cd "$(dirname "$0")" && pwd)"
triplet=x86_64-w64-mingw32

if ! dpkg-query -W -f='${Status}' wine64 2>/dev/null | grep -q 'install ok installed'; then
  echo "Installing: wine64"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get install -y -q --no-install-recommends wine64 ||
    { $sudo apt-get update -q && $sudo apt-get install -y -q --no-install-recommends wine64; }
fi
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

tmp="$(mktemp -d)"
export WINEPREFIX="$tmp/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  if [ -d "$WINEPREFIX" ]; then "$wineserver" -k 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

# Static libraries on Windows: without these macros the headers of libarchive and utf8proc
# ask for their DLLs.
"$triplet-g++-posix" -std=c++20 -O1 -Wall -Wextra -DLIBARCHIVE_STATIC -DUTF8PROC_STATIC \
  -I"$prefix/include" "$here/smoke.cpp" -o "$tmp/smoke.exe" -static \
  -L"$prefix/lib" -larchive -llzma -lbz2 -lpugixml -lutf8proc -lb2 -lz
"$triplet-objdump" -p "$tmp/smoke.exe" | sed -n 's/^\tDLL Name: /needs /p' | tr '\n' ' '
echo

# A new Wine prefix sets itself up first; its messages say nothing about the program.
"$wine" wineboot --init >"$tmp/wineboot.log" 2>&1 || { cat "$tmp/wineboot.log" >&2; exit 1; }

args=()
for f in "$@"; do
  # Wine maps the root folder as drive Z:.
  path="$(realpath "$f")"
  args+=("Z:${path//\//\\}")
done
"$wine" "$tmp/smoke.exe" "${args[@]}" | tr -d '\r'
