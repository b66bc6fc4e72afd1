#!/usr/bin/env bash
# Cross-builds the libraries the Windows build links statically (liblzma, bzip2, libarchive,
# pugixml, utf8proc, libb2, expat, OpenSSL's libcrypto, nlohmann-json and, for the tests,
# GoogleTest) from Debian's source packages with MinGW-w64, into PREFIX:
#   scripts/windows/build-deps.sh PREFIX
# Sources and build trees go to PREFIX/.work (or $CW_WIN_WORK). A library that PREFIX already
# holds, built by the same recipe, is skipped, so a rerun is quick.
#
# zlib is Debian's libz-mingw-w64-dev (in /usr/x86_64-w64-mingw32), not a build of our own.
# Its uLong is 32 bits on Windows, so z_stream's total_in/total_out wrap at 4 GiB, and with GCC
# its z_off_t and z_off64_t are a 32-bit long, so crc32_combine64 (like every z_off_t argument)
# breaks at 2 GiB: zlib 1.2.13 loops forever on the negative length. Building zlib from source
# would not mend this: _LARGEFILE64_SOURCE widens z_off64_t only where _WIN32 is not defined,
# and uLong stays 32 bits whatever the build. So the project keeps its own 64-bit counts
# instead of total_in/total_out, and never hands zlib a length of 2 GiB or more: a CRC is
# combined over a long stretch in steps below 2 GiB each, as crc32_combine(c1, c2, a + b)
# equals crc32_combine(crc32_combine(c1, 0, a), c2, b).
set -euo pipefail

if [ $# -ne 1 ] || [ "${1#-}" != "$1" ]; then
  echo "usage: $0 PREFIX" >&2
  exit 2
fi
prefix="$(realpath -m "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
work="${CW_WIN_WORK:-$prefix/.work}"
triplet=x86_64-w64-mingw32
jobs="$(nproc)"
# shellcheck source-path=SCRIPTDIR source=debsrc.sh
. "$here/debsrc.sh"

packages=(
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
  dpkg-dev cmake ninja-build make pkg-config perl googletest
)
debsrc_install_packages "${packages[@]}"

export CC="$triplet-gcc-posix" CXX="$triplet-g++-posix"
export AR="$triplet-gcc-ar-posix" RANLIB="$triplet-gcc-ranlib-posix"
export CW_WIN_DEPS="$prefix"
cflags=(-O2 -g0)
mkdir -p "$prefix/lib/pkgconfig" "$prefix/include" "$work" "$prefix/share/cw-win-deps"
stamps="$prefix/share/cw-win-deps"
cmake_common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/toolchain.cmake" -DCW_WIN_DEPS="$prefix"
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF
  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG")

srcdir=""
report=()
need_update=1
built_any=0

# The first library to build triggers the private apt update. A package whose sources Debian
# installs (googletest's /usr/src/googletest) is taken from there instead.
fetch() {
  if [ "$need_update" = 1 ]; then debsrc_init "$work"; need_update=0; fi
  srcdir="$(debsrc_fetch "$1" "$work/src")"
  srcname="$(basename "$srcdir")"
}

fetch_installed() {
  local pkg="$1" dir="$2"
  srcdir="$dir"
  srcname="$pkg-$(dpkg-query -W -f='${Version}' "$pkg")"
}

# build NAME PACKAGE FUNCTION [FOLDER]: builds NAME from Debian's PACKAGE (or from the FOLDER
# its installed package holds) unless PREFIX has it already, built by the same recipe (its stamp
# holds the recipe's hash and the source version; remove PREFIX to take up a newer Debian
# version).
build() {
  local name="$1" pkg="$2" fn="$3" dir="${4:-}" stamp="$stamps/$1" start rc recipe
  recipe="$(declare -f "$fn" | sha256sum | cut -c1-16)"
  if [ -s "$stamp" ] && [ "$(head -n1 "$stamp")" = "$recipe" ]; then
    report+=("$name: already in $prefix (from $(tail -n1 "$stamp"))")
    return 0
  fi
  start=$SECONDS
  if [ -n "$dir" ]; then fetch_installed "$pkg" "$dir"; else fetch "$pkg"; fi
  echo "== $name from $srcname"
  rm -rf "${work:?}/build-$name"
  mkdir -p "$work/build-$name"
  # A subshell with its own -e: a function called as part of `||` would ignore it.
  set +e
  (set -e; "$fn" "$work/build-$name") >"$work/build-$name.log" 2>&1
  rc=$?
  set -e
  if [ "$rc" -ne 0 ]; then
    tail -n 40 "$work/build-$name.log" >&2
    echo "build-deps: $name failed; the whole log is $work/build-$name.log" >&2
    exit 1
  fi
  printf '%s\n%s\n' "$recipe" "$srcname" >"$stamp"
  built_any=1
  report+=("$name: built from $srcname in $((SECONDS - start)) s")
}

build_liblzma() {
  cd "$1"
  # Only the library: the xz tools, scripts, documents and translations are not needed.
  CFLAGS="${cflags[*]}" "$srcdir/configure" --host="$triplet" --prefix="$prefix" \
    --disable-shared --enable-static --enable-threads=vista \
    --disable-xz --disable-xzdec --disable-lzmadec --disable-lzmainfo --disable-lzma-links \
    --disable-scripts --disable-doc --disable-nls
  make -j"$jobs"
  make install
}

build_bzip2() {
  cd "$1"
  # Its Makefile builds the tools and runs them; the library is seven files.
  local f objs=()
  for f in blocksort huffman crctable randtable compress decompress bzlib; do
    "$CC" "${cflags[@]}" -c "$srcdir/$f.c" -o "$f.o"
    objs+=("$f.o")
  done
  "$AR" rcs libbz2.a "${objs[@]}"
  install -m 644 libbz2.a "$prefix/lib/"
  install -m 644 "$srcdir/bzlib.h" "$prefix/include/"
  local version
  version="$(basename "$srcdir")"
  cat >"$prefix/lib/pkgconfig/bzip2.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: bzip2
Description: bzip2 compression library
Version: ${version#bzip2-}
Libs: -L\${libdir} -lbz2
Cflags: -I\${includedir}
PC
}

build_libarchive() {
  cd "$1"
  # Only the archive library with the compressors the ZIP, 7z and RAR readers need (zlib,
  # liblzma, bzip2) and libb2 for RAR5's BLAKE2sp, as Debian builds it: its bundled copy of
  # BLAKE2 has the same symbol names, and a program that links libb2 as well would get a
  # mixture of the two (and wrong hashes). Everything else it would look for is off, as MinGW
  # has no such library;
  # crypto too (CNG included), as no password is ever supplied and encrypted entries are
  # refused anyway. Regular expressions serve only the tar tool's substitutions. The formats
  # themselves cannot be chosen here; unused readers cost only size.
  cmake "${cmake_common[@]}" -S "$srcdir" -B . \
    -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_NETTLE=OFF -DENABLE_LIBB2=ON \
    -DENABLE_LZ4=OFF -DENABLE_LZO=OFF -DENABLE_ZSTD=OFF -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF \
    -DENABLE_PCREPOSIX=OFF -DENABLE_LIBGCC=OFF -DENABLE_ICONV=OFF -DENABLE_XATTR=OFF \
    -DENABLE_ACL=OFF -DENABLE_TAR=OFF -DENABLE_CPIO=OFF -DENABLE_CAT=OFF -DENABLE_TEST=OFF \
    -DENABLE_WERROR=OFF -DENABLE_ZLIB=ON -DENABLE_LZMA=ON -DENABLE_BZip2=ON -DENABLE_CNG=OFF \
    -DPOSIX_REGEX_LIB=NONE -DWINDOWS_VERSION=WIN10 \
    -DENABLE_INSTALL=OFF
  grep -E '^(HAVE_LIBLZMA|HAVE_LZMA_H|HAVE_BZLIB_H|HAVE_LIBBZ2|HAVE_ZLIB_H|ZLIB_LIBRARY_RELEASE|LIBLZMA_LIBRARY|BZIP2_LIBRARY_RELEASE)[:=]' CMakeCache.txt
  # The compressors must have been found: without them 7z and RAR entries would not unpack.
  grep -q '^#define HAVE_LZMA_H 1' config.h
  grep -q '^#define HAVE_BZLIB_H 1' config.h
  grep -q '^#define HAVE_ZLIB_H 1' config.h
  grep -q '^#define HAVE_BLAKE2_H 1' config.h
  # The shared library would double the work and is not wanted: build and install by hand.
  cmake --build . --target archive_static -j "$jobs"
  install -m 644 libarchive/libarchive_static.a "$prefix/lib/libarchive.a"
  install -m 644 "$srcdir/libarchive/archive.h" "$srcdir/libarchive/archive_entry.h" \
    "$prefix/include/"
  install -m 644 build/pkgconfig/libarchive.pc "$prefix/lib/pkgconfig/"
}

build_pugixml() {
  cd "$1"
  cmake "${cmake_common[@]}" -S "$srcdir" -B . -DPUGIXML_BUILD_TESTS=OFF
  cmake --build . -j "$jobs"
  cmake --install .
}

# The name folding of the filters (one C file).
build_utf8proc() {
  cd "$1"
  "$CC" "${cflags[@]}" -DUTF8PROC_STATIC -c "$srcdir/utf8proc.c" -o utf8proc.o
  "$AR" rcs libutf8proc.a utf8proc.o
  install -m 644 libutf8proc.a "$prefix/lib/"
  install -m 644 "$srcdir/utf8proc.h" "$prefix/include/"
  local version
  version="$(basename "$srcdir")"
  # Static on Windows: the header wants UTF8PROC_STATIC, or it asks for the DLL.
  cat >"$prefix/lib/pkgconfig/libutf8proc.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: libutf8proc
Description: UTF8 processing
Version: ${version#utf8proc-}
Libs: -L\${libdir} -lutf8proc
Cflags: -I\${includedir} -DUTF8PROC_STATIC
PC
}

# BLAKE2sp for RAR5 entries. Its autotools files come without configure; the library proper is
# four C files (the SSE2 versions, which every x86-64 has) and a config.h.
build_libb2() {
  cd "$1"
  local f objs=()
  # What its configure would find: x86-64 is little-endian; the rest has fallbacks.
  echo "#define NATIVE_LITTLE_ENDIAN 1" >config.h
  for f in blake2s blake2b blake2sp blake2bp; do
    "$CC" "${cflags[@]}" -I. -DSUFFIX= -c "$srcdir/src/$f.c" -o "$f.o"
    objs+=("$f.o")
  done
  "$AR" rcs libb2.a "${objs[@]}"
  install -m 644 libb2.a "$prefix/lib/"
  install -m 644 "$srcdir/src/blake2.h" "$prefix/include/"
  local version
  version="$(basename "$srcdir")"
  cat >"$prefix/lib/pkgconfig/libb2.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: libb2
Description: C library providing BLAKE2b, BLAKE2s, BLAKE2bp, BLAKE2sp
Version: ${version#libb2-}
Libs: -L\${libdir} -lb2
Cflags: -I\${includedir}
PC
}

# The DAT reader's XML parser. Static on Windows: the header wants XML_STATIC, or it asks for
# the DLL.
build_expat() {
  cd "$1"
  cmake "${cmake_common[@]}" -S "$srcdir/expat" -B . -DEXPAT_SHARED_LIBS=OFF \
    -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF \
    -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_FUZZERS=OFF -DEXPAT_BUILD_PKGCONFIG=ON
  # Debian's security fixes test `XML_DTD == 1`, as the autotools build defines it; CMake's
  # configuration header defines these switches empty.
  sed -i -E 's/^#define (XML_[A-Z_]+)$/#define \1 1/' expat_config.h
  grep -q '^#define XML_DTD 1$' expat_config.h
  cmake --build . -j "$jobs"
  cmake --install .
}

# SHA-1 and MD5 for matching dumps against a DAT. Only libcrypto, without assembler (plain C
# builds without NASM) and without the parts a digest does not reach: fewer files to compile.
build_openssl() {
  cd "$1"
  perl "$srcdir/Configure" mingw64 --prefix="$prefix" --libdir=lib --release \
    no-shared no-asm no-tests no-module no-legacy no-engine no-dso no-async no-sock \
    no-ssl no-tls no-dtls no-srtp no-ocsp no-cms no-ts no-ct no-comp \
    no-aria no-bf no-blake2 no-camellia no-cast no-chacha no-des no-idea no-md4 no-mdc2 \
    no-ocb no-poly1305 no-rc2 no-rc4 no-rmd160 no-scrypt no-seed no-siphash no-siv no-sm2 \
    no-sm3 no-sm4 no-srp no-whirlpool no-ui-console no-autoload-config \
    CFLAGS="${cflags[*]}"
  make -j"$jobs" build_generated
  make -j"$jobs" libcrypto.a libcrypto.pc
  install -m 644 libcrypto.a "$prefix/lib/"
  install -m 644 libcrypto.pc "$prefix/lib/pkgconfig/"
  mkdir -p "$prefix/include/openssl"
  install -m 644 "$srcdir"/include/openssl/*.h include/openssl/*.h "$prefix/include/openssl/"
}

# The CLI's JSON (headers only).
build_nlohmann_json() {
  cd "$1"
  cmake "${cmake_common[@]}" -S "$srcdir" -B . -DJSON_BuildTests=OFF -DJSON_Install=ON
  cmake --install .
}

# The tests' framework, from the sources Debian's googletest package installs.
build_googletest() {
  cd "$1"
  cmake "${cmake_common[@]}" -S "$srcdir" -B . -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
  cmake --build . -j "$jobs"
  cmake --install .
}

total=$SECONDS
build liblzma xz-utils build_liblzma
build bzip2 bzip2 build_bzip2
build libb2 libb2 build_libb2
build libarchive libarchive build_libarchive
build pugixml pugixml build_pugixml
build utf8proc utf8proc build_utf8proc
build expat expat build_expat
build openssl openssl build_openssl
build nlohmann-json nlohmann-json3 build_nlohmann_json
build googletest googletest build_googletest /usr/src/googletest

# The licence texts of what a Windows program links statically, for its release zip: Debian's
# copyright file of each source package, of zlib and of the MinGW-w64 runtime (winpthreads).
# GoogleTest serves the tests only.
licences="$prefix/share/licences"
mkdir -p "$licences"
for lib in liblzma:xz-utils bzip2:bzip2 libb2:libb2 libarchive:libarchive expat:expat \
           openssl:openssl utf8proc:utf8proc; do
  done_file="$work/src/${lib#*:}/.done"
  if [ -f "$done_file" ] && [ -f "$(cat "$done_file")/debian/copyright" ]; then
    install -m 644 "$(cat "$done_file")/debian/copyright" "$licences/${lib%%:*}.txt"
  elif [ ! -f "$licences/${lib%%:*}.txt" ]; then
    echo "build-deps: no copyright file of ${lib#*:} in $work/src" >&2
    exit 1
  fi
done
install -m 644 /usr/share/doc/libz-mingw-w64-dev/copyright "$licences/zlib.txt"
install -m 644 /usr/share/doc/mingw-w64-common/copyright "$licences/mingw-w64.txt"

echo
echo "MinGW-w64 libraries in $prefix ($((SECONDS - total)) s):"
for line in "${report[@]}"; do echo "  $line"; done
echo "  zlib: Debian's libz-mingw-w64-dev in /usr/$triplet"
echo "Use them with -DCMAKE_TOOLCHAIN_FILE=$here/toolchain.cmake -DCW_WIN_DEPS=$prefix"

# Whatever was built here is checked at once: linked into a program and run under Wine.
if [ "$built_any" = 1 ] || [ "${CW_WIN_SMOKE:-0}" = 1 ]; then
  echo
  "$here/smoke.sh" "$prefix"
else
  echo "Nothing was built; CW_WIN_SMOKE=1 (or $here/smoke.sh $prefix) runs the smoke check."
fi
