#!/usr/bin/env bash
# Runs the Linux command line and the Windows one (under Wine) on copies of the same mixed folder
# (DS, DSi, GBA and 3DS images, ZIP, RAR and 7z archives, Japanese names) and compares what
# they make of it: list and verify (JSON and lines), trim into a folder, trim in place with
# backups, restore into a folder and in place. Every file written must be the same byte for
# byte, and every output and log line the same once the path separators and the elapsed times
# are made alike. Neither program sorts a folder's listing (Wine gives its names sorted, ext4 in
# its own order), so the lines of an output are compared as a set, each line byte for byte; no
# two images of the folder take the same result name, so that the order never decides which
# one is written. Any difference fails (exit 1) and is shown.
#   scripts/windows/compare.sh WINDOWS-EXE LINUX-CLI
# The images and archives come from the shared fixtures ($CW_FIXTURES_DIR, default
# ../shared/fixtures beside the checkout) and are copied into a temporary folder. Without
# WINEPREFIX a throwaway Wine prefix is made.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 WINDOWS-EXE LINUX-CLI" >&2
  exit 2
fi
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
exe="$(realpath "$1")"
linux_cli="$(realpath "$2")"
fixtures="$(realpath "${CW_FIXTURES_DIR:-$root/../shared/fixtures}")"
wine="${CW_WINE:-/usr/lib/wine/wine64}"

tmp="$(mktemp -d)"
own_prefix=0
if [ -z "${WINEPREFIX:-}" ]; then
  export WINEPREFIX="$tmp/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  own_prefix=1
fi
cleanup() {
  if [ "$own_prefix" = 1 ] && [ -d "$WINEPREFIX" ]; then
    /usr/lib/wine/wineserver -k 2>/dev/null || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
if [ "$own_prefix" = 1 ]; then
  "$wine" wineboot --init >"$tmp/wineboot.log" 2>&1 || { cat "$tmp/wineboot.log" >&2; exit 1; }
fi

# pad FILE SIZE: pads FILE with 0xFF bytes to SIZE, as a cartridge dump is padded.
pad() {
  local have
  have="$(stat -c %s "$1")"
  head -c "$(($2 - have))" /dev/zero | tr '\0' '\377' >>"$1"
}

# The mixed folder.
src="$tmp/mixed"
sub="$src/サブフォルダ"
mkdir -p "$sub" "$tmp/stage"
cp "$fixtures/nds/GodMode9i.nds" "$src/ゴッドモード9i.nds"            # DSi-enhanced, as dumped
cp "$fixtures/nds/GodMode9i.nds" "$sub/ゴッドモード9i 埋め.nds"
pad "$sub/ゴッドモード9i 埋め.nds" 262144                           # DSi, padded
cp "$fixtures/nds/rockwrestler.nds" "$src/ロックレスラー.nds"          # DS, shorter than its header
cp "$fixtures/nds/rockwrestler.nds" "$sub/ロックレスラー 埋め.nds"
pad "$sub/ロックレスラー 埋め.nds" 65536                             # DS, padded
cp "$fixtures/gba/hello.gba" "$src/こんにちは.gba"
cp "$fixtures/gba/shades.gba" "$src/shades.gba"
cp "$fixtures/gba/arm.gba" "$sub/腕.gba"
cp "$fixtures/3ds/homebrew.3ds" "$src/自作.3ds"
cp "$fixtures/3ds/homebrew.3ds" "$sub/自作 埋め.3ds"
pad "$sub/自作 埋め.3ds" 1048576                                     # 3DS, padded
# Archives holding images, made here; RAR has no writer on Debian, so a stored one.
cp "$fixtures/gba/memory.gba" "$tmp/stage/メモリ.gba"
cp "$sub/ロックレスラー 埋め.nds" "$tmp/stage/ゲーム.nds"
cp "$fixtures/gba/thumb.gba" "$tmp/stage/thumb.gba"
cp "$fixtures/gba/thumb.gba" "$tmp/stage/サム.gba"
cp "$sub/ロックレスラー 埋め.nds" "$tmp/stage/ゲーム二.nds"
cp "$fixtures/gba/nes.gba" "$tmp/stage/nes.gba"
(cd "$tmp/stage" && zip -q -X "$src/まとめ.zip" メモリ.gba ゲーム.nds)
(cd "$tmp/stage" && 7z a -bd -bso0 -bsp0 "$sub/アーカイブ.7z" ゲーム二.nds サム.gba)
python3 "$root/bench/make_stored_rar.py" "$src/保存.rar" "$tmp/stage/nes.gba" "$tmp/stage/thumb.gba"
# The fixtures' own archives: no images in them, Unicode names, sub-folders, solid.
cp "$fixtures/zip/src.zip" "$fixtures/7z/umlaut-solid.7z" "$fixtures/rar/unicode.rar" \
  "$fixtures/rar/rar5-subdirs.rar" "$sub/"

# A DAT naming two of the images, with the SHA-1 of one and the MD5 of the other, so that
# verify and restore also match dumps by their hashes. Each is the only copy of its dump in the
# folder: copies would all be restored under the DAT's one name.
dat_rom() {
  python3 - "$1" "$2" "$3" <<'PY'
import hashlib, sys, zlib
data = open(sys.argv[1], "rb").read()
crc = "%08x" % (zlib.crc32(data) & 0xFFFFFFFF)
digest = hashlib.new(sys.argv[3], data).hexdigest()
print(f'  <game name="{sys.argv[2]}"><rom name="{sys.argv[2]}" size="{len(data)}" crc="{crc}" '
      f'{sys.argv[3]}="{digest}"/></game>')
PY
}
{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<datafile><header><name>比較</name></header>'
  dat_rom "$src/こんにちは.gba" "こんにちは.gba" sha1
  dat_rom "$sub/腕.gba" "腕.gba" md5
  echo '</datafile>'
} >"$tmp/比較.dat"

# run SIDE NAME COMMAND...: runs one command of the side's program in the run folder, with
# relative paths, keeping standard output, standard error and the exit status. Both sides run
# in the same folder, one after the other, as the logs name the full paths.
run() {
  local side="$1" name="$2"
  shift 2
  local status=0 dir="$tmp/run"
  if [ "$side" = linux ]; then
    (cd "$dir" && "$linux_cli" "$@") >"$dir/out/$name.out" 2>"$dir/out/$name.err" || status=$?
  else
    (cd "$dir" && "$wine" "$exe" "$@") >"$dir/out/$name.out" 2>"$dir/out/$name.err" || status=$?
  fi
  echo "$name: $status" >>"$dir/out/status"
}

for side in linux windows; do
  mkdir -p "$tmp/run/out" "$tmp/run/trimmed" "$tmp/run/restored" "$tmp/run/data"
  cp -a "$src" "$tmp/run/work"
  # No list or DAT of the user's data folders takes part; the built-in list does.
  export XDG_DATA_HOME="$tmp/run/data" XDG_DATA_DIRS="$tmp/run/data" LC_ALL=C.UTF-8
  run "$side" list list --json work
  cp "$tmp/比較.dat" "$tmp/run/"
  run "$side" verify verify --json --dat 比較.dat work
  run "$side" verify-lines verify --dat 比較.dat work
  run "$side" trim-output trim --output trimmed work
  run "$side" trim trim --backup work
  run "$side" verify-trimmed verify --dat 比較.dat work
  # An archive trimmed in place keeps its entries beside their trimmed copies, which would take
  # the same names in the restore folder: the restore runs over the trimmed images alone.
  mkdir "$tmp/run/archives"
  find "$tmp/run/work" -type f \( -name '*.zip' -o -name '*.rar' -o -name '*.7z' \) \
    -exec mv -t "$tmp/run/archives" {} +
  run "$side" restore-known restore --dat 比較.dat --output restored work
  run "$side" restore restore --unverified work
  run "$side" verify-restored verify --json --dat 比較.dat work
  mv "$tmp/run" "$tmp/$side"
done

# Only the path separators and the elapsed times may differ (and the drive letter Wine gives
# the root folder). In JSON a backslash is written twice. The lines come sorted, and a JSON
# list's items without their commas, as which item comes last is the folder's order.
normalise() {
  sed -E -e 's#\\\\#/#g' -e 's#\\#/#g' -e 's#(^|[^[:alnum:]])Z:/#\1/#g' \
    -e 's/took [0-9]+[.,]00 mseconds/took N mseconds/' -e 's/took [0-9]+ ms\./took N ms./' \
    -e 's/^(  \{.*\}),$/\1/' "$1" | LC_ALL=C sort
}

failed=0
for f in "$tmp/linux/out/"*; do
  name="$(basename "$f")"
  if ! diff -u --label "linux/$name" --label "windows/$name" <(normalise "$f") \
       <(normalise "$tmp/windows/out/$name"); then
    failed=1
  fi
done
for tree in work archives trimmed restored; do
  if ! diff -u --label "linux/$tree" --label "windows/$tree" \
       <(cd "$tmp/linux/$tree" && find . -type f | LC_ALL=C sort) \
       <(cd "$tmp/windows/$tree" && find . -type f | LC_ALL=C sort); then
    failed=1
    continue
  fi
  while IFS= read -r file; do
    cmp "$tmp/linux/$tree/$file" "$tmp/windows/$tree/$file" || failed=1
  done < <(cd "$tmp/linux/$tree" && find . -type f | LC_ALL=C sort)
done

files="$(cd "$tmp/linux" && find work archives trimmed restored -type f | wc -l)"
if [ "$failed" = 0 ]; then
  echo "compare: the same on Linux and under Wine: $(wc -l <"$tmp/linux/out/status") commands," \
    "$files files written or changed"
else
  echo "compare: Linux and Windows differ (see above)" >&2
fi
exit "$failed"
