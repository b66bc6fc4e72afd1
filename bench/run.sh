#!/usr/bin/env bash
# The trim core and the command-line program against standard tools, on the same disk in the same
# run. Every pair alternates its order and drops a warm-up pair (bench/abba.py); the table printed
# at the end is what the README's Performance section shows.
# Usage: bench/run.sh [WORKDIR]   (WORKDIR defaults to a fresh folder under /tmp; needs ~8 GiB)
#        PAIRS=N sets the timed pairs per row (default 7).
#        ONLY="list gba" runs only the named parts: inplace, copy, list, collection, dat, gba,
#        jobs.
# Needs (beyond the build's packages): time, zip, for the dat part xmllint (libxml2-utils) and for
# the jobs part 7z (p7zip-full).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CW_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh" >/dev/null
cli="$build/src/cli/cartwhittler-cli"
work="${1:-$(mktemp -d /tmp/cwbench-XXXXXX)}"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
export LC_ALL=C
abba=("$root/bench/abba.py" --table "$work/table.md")
q() { printf '%q' "$1"; }  # a path quoted for the commands abba.py runs
w=$(q "$work")
MiB=$((1 << 20))
part() { [[ -z "${ONLY:-}" || " $ONLY " == *" $1 "* ]]; }
load() { echo "  load: $(cut -d' ' -f1-3 /proc/loadavg)"; }

echo "load before the run: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min), $(nproc) cores"

if part inplace; then
echo "== cutting in place: 100 images of 64 MiB (allocated) cut to 4 MiB, against truncate"
prep="rm -rf $w/inplace && $(q "$root/bench/make_images.py") $w/inplace 100 $((64 * MiB)) $((4 * MiB)) && sync"
"${abba[@]}" --label "cutting in place: 100 DS images of 64 MiB (allocated, not sparse) cut to 4 MiB" \
  --prep "$prep" \
  --ours "$(q "$cli") trim $w/inplace && sync" \
  --ref "truncate -s $((4 * MiB)) $w/inplace/*.nds && sync" \
  --note "ours also walks the folder, reads and checks each header, locks each file and logs a line per image; truncate only sets the length"
rm -rf "$work/inplace"
fi

if part copy; then
echo "== copy mode: one 512 MiB image into the output folder, against cp of a file of the trimmed length"
used=$((500 * MiB))
head -c $((512 * MiB)) /dev/urandom > "$work/big.nds"
python3 - "$work/big.nds" "$used" <<'PY'
import struct, sys
with open(sys.argv[1], "r+b") as f:
    header = bytearray(0x200)
    struct.pack_into("<II", header, 0x80, int(sys.argv[2]), 0x4000)
    f.write(header)
    f.seek(int(sys.argv[2]))
    f.write(bytes(136))  # an empty wifi block: the trim point is the used size
PY
head -c "$used" "$work/big.nds" > "$work/ref.bin"
"${abba[@]}" --label "copy of a 512 MiB DS image into the output folder (500 MiB used) against cp of a 500 MiB file; each followed by sync" \
  --prep "rm -rf $w/out $w/out2 && mkdir $w/out $w/out2 && sync" \
  --ours "$(q "$cli") trim --output $w/out $w/big.nds && sync" \
  --ref "cp $w/ref.bin $w/out2/ && sync" \
  --note "ours reads the header and the wifi block first and writes under a temporary name, renamed when complete; cp may hand the copy to the kernel (copy_file_range)"
cmp "$work/out/big.nds" "$work/ref.bin"
rm -rf "$work/out" "$work/out2" "$work/big.nds" "$work/ref.bin"
fi

if part list; then
echo "== folder walk and listing: 50,000 files (30,000 images) against find"
mkdir -p "$work/tree"
for d in $(seq 1 500); do
  mkdir -p "$work/tree/d$((d % 20))/s$d"
  (cd "$work/tree/d$((d % 20))/s$d" && touch $(seq -f 'g%g.nds' 1 60) $(seq -f 'n%g.txt' 1 40))
done
load
"${abba[@]}" --label "cartwhittler-cli list of a 50,000-file tree (30,000 images) against find -type f -printf '%s %p'" \
  --ours "$(q "$cli") list --no-archives $w/tree" \
  --ref "find $w/tree -type f -printf '%s %p\n'" \
  --note "both walk the tree; find prints every file's size and path, ours each image's type, path and size as it is found, and keeps the list in memory"
walk=()
for run in 1 2 3 4 5; do walk+=("$("$build/bench/cw_bench_walk" "$work/tree" | awk '{print $4}')"); done
echo "  the walk alone (cw_bench_walk): $(printf '%s\n' "${walk[@]}" | sort -n | sed -n 3p) ms (median of 5)"
rm -rf "$work/tree"

echo "== a folder of 100,000 images: cartwhittler-cli list"
mkdir -p "$work/flat"
(cd "$work/flat" && seq -f 'Game %06g (Europe).nds' 1 100000 | xargs -d '\n' touch)
load
"${abba[@]}" --label "cartwhittler-cli list of one folder of 100,000 images against find -printf '%s %p'" \
  --ours "$(q "$cli") list --no-archives $w/flat" \
  --ref "find $w/flat -type f -printf '%s %p\n'" \
  --note "peak memory is the whole list of 100,000 entries (one store: names and sizes, the folder shared)"
rm -rf "$work/flat"
fi

if part collection; then
echo "== a collection of 100,000 images in 1,000 folders: cartwhittler-cli list"
# Real DS images, each name a hard link to one of ten (a file takes at most 65,000 links on ext4).
"$root/bench/make_images.py" "$work/sources" 10 $((64 * 1024)) $((16 * 1024))
python3 - "$work/collection" "$work/sources" <<'PY'
import os, sys
root, sources = sys.argv[1], sys.argv[2]
for f in range(1000):
    folder = os.path.join(root, f"Set {f // 100}", f"Folder {f:04d}")
    os.makedirs(folder)
    for i in range(100):
        n = f * 100 + i
        os.link(os.path.join(sources, f"{n % 10:04d}.nds"),
                os.path.join(folder, f"Game {n:06d} (Europe).nds"))
PY
load
"${abba[@]}" --label "cartwhittler-cli list of a collection of 100,000 DS images in 1,000 folders against find -printf '%s %p'" \
  --ours "$(q "$cli") list --no-archives $w/collection" \
  --ref "find $w/collection -type f -printf '%s %p\n'" \
  --note "time and peak memory of listing a whole collection"
load
"${abba[@]}" --label "cartwhittler-cli verify of the same collection (every byte read, CRC-32 against the ROM list) against cksum of every file" \
  --ours "$(q "$cli") verify $w/collection > /dev/null" \
  --ref "find $w/collection -type f -print0 | xargs -0 cksum > /dev/null" \
  --note "both read all 100,000 files (6.1 GiB through the page cache: ten files, linked); ours also decides each image against the list and prints a line for it"
load
"${abba[@]}" --label "cartwhittler-cli trim --dry-run of the same collection against head -c 512 of every image" \
  --ours "$(q "$cli") trim --dry-run $w/collection > /dev/null" \
  --ref "find $w/collection -type f -print0 | xargs -0 head -q -c 512 > /dev/null" \
  --note "ours reads each header and wifi block, decides the trim point and logs a line per image; head reads each header"
rm -rf "$work/collection" "$work/sources"
fi

if part dat; then
echo "== a DAT of 600,000 games: cartwhittler-cli verify --dat against xmllint --stream"
if ! command -v xmllint >/dev/null; then
  echo "the dat part needs xmllint (Debian: libxml2-utils)" >&2
  exit 1
fi
"$root/bench/make_dat.py" "$work/games.dat" 600000 "$work/tiny.gba"
datMiB=$(($(stat -c %s "$work/games.dat") / MiB))
(cd "$work" && zip -q -6 games.zip games.dat)
echo "  DAT: $datMiB MiB, zipped $(($(stat -c %s "$work/games.zip") / MiB)) MiB"
load
"${abba[@]}" --label "cartwhittler-cli verify --dat of a $datMiB MiB DAT of 600,000 games (one small image) against xmllint --stream --noout" \
  --ours "$(q "$cli") verify --dat $w/games.dat $w/tiny.gba" \
  --ref "xmllint --stream --noout $w/games.dat" \
  --note "both parse the whole DAT; ours also keeps each game's name, size and hashes, indexed by size and CRC-32 (peak memory is that catalogue)"
load
"${abba[@]}" --label "the same DAT zipped: verify --dat games.zip against unzip -p piped into xmllint --stream" \
  --ours "$(q "$cli") verify --dat $w/games.zip $w/tiny.gba" \
  --ref "unzip -p $w/games.zip | xmllint --stream --noout -" \
  --note "ours inflates the entry into the parser in one process and checks its CRC-32"
rm -f "$work/games.dat" "$work/games.zip" "$work/tiny.gba"
fi

if part gba; then
echo "== GBA: 32 MiB image with 1 MiB of data, then 0xFF filler"
head -c $((1 * MiB)) /dev/urandom > "$work/g.gba"
head -c $((31 * MiB)) /dev/zero | tr '\0' '\377' >> "$work/g.gba"
"$build/bench/cw_bench_gba_reads" "$work/g.gba" > "$work/gba.md"
cat "$work/gba.md"
fi

if part jobs; then
echo "== six 7z archives (LZMA2), each one DS image, trimmed into a folder: default (one job per core) against --jobs 1"
command -v 7z >/dev/null || { echo "the jobs part needs 7z (Debian: p7zip-full)" >&2; exit 1; }
# Each image: 40 MiB of the system's shared libraries (they compress about as a game does, so the
# unpack costs processor time), an empty wifi block, then 0xFF filler up to 48 MiB.
python3 - "$work/sets" 6 <<'PY'
import glob, os, struct, sys
folder, count = sys.argv[1], int(sys.argv[2])
used, total = 40 << 20, 48 << 20
libs = b""
for path in sorted(glob.glob("/usr/lib/x86_64-linux-gnu/*.so*")):
    try:
        libs += open(path, "rb").read()
    except OSError:
        continue
    if len(libs) >= used + count * (1 << 20):
        break
libs = libs.ljust(used + count * (1 << 20), b"\0")
os.makedirs(folder, exist_ok=True)
for i in range(count):
    image = bytearray(libs[i << 20:(i << 20) + used])  # a different stretch for each image
    image[0:0x1000] = bytes(0x1000)  # a plain DS header: no DSi fields
    struct.pack_into("<II", image, 0x80, used, 0x4000)
    image += bytes(136) + b"\xff" * (total - used - 136)
    with open(os.path.join(folder, f"Game {i}.nds"), "wb") as f:
        f.write(image)
PY
(cd "$work/sets" && for i in 0 1 2 3 4 5; do
  7z a -bd -bso0 -m0=lzma2 -mx=5 -mmt=off "Game $i.7z" "Game $i.nds" && rm "Game $i.nds"
done)
sync
load
"${abba[@]}" --label "trim into a folder of six 7z archives (LZMA2, 48 MiB DS image each), default (one job per core) against --jobs 1" \
  --prep "rm -rf $w/jobs-out && mkdir $w/jobs-out" \
  --ours "$(q "$cli") trim --output $w/jobs-out $w/sets" \
  --ref "$(q "$cli") trim --jobs 1 --output $w/jobs-out $w/sets" \
  --note "both unpack each image into the folder and cut it there; the default works on as many archives at once as there are cores, --jobs 1 on one after another"
rm -rf "$work/sets" "$work/jobs-out"
fi

echo
echo "load after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| case | ours: median (min-max) | reference: median (min-max) | ratio ours/reference: of the medians (per pair) | peak MiB ours / reference | what differs |"
echo "|---|---|---|---|---|---|"
cat "$work/table.md" 2>/dev/null || true
if part gba; then
  echo "| case | result |"
  echo "|---|---|"
  grep '^|' "$work/gba.md"
fi
