#!/usr/bin/env bash
# Times the archive layer against standard tools on the same files, in the same run:
#   listing a 10,000-entry ZIP          vs  unzip -l
#   unpacking a 256 MiB deflated image  vs  unzip -p
#   unpacking a 256 MiB image from 7z   vs  bsdtar -x
#   unpacking a 256 MiB image from RAR  vs  bsdtar -x  (stored entry: no RAR writer on Debian main)
# Each pair alternates its order and drops a warm-up pair (bench/abba.py; PAIRS=N timed pairs,
# default 7); the table printed at the end is what the README's Performance section shows.
# Usage: bench/archive_bench.sh [BUILD_DIR]      (BENCH_DIR: where the inputs go, default /tmp)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
tool="$build/bench/archive_bench_tool"
cmake --build "$build" --target archive_bench_tool >/dev/null
work="$(mktemp -d "${BENCH_DIR:-/tmp}/cw-archive-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
for cmd in unzip bsdtar 7z python3 /usr/bin/time; do
  command -v "$cmd" >/dev/null || { echo "missing: $cmd (scripts/bootstrap.sh installs it)"; exit 1; }
done

echo "Preparing inputs in $work ..."
# A 256 MiB image: 192 MiB of the system's own shared libraries (machine code compresses about as
# well as a game's), then 64 MiB of 0xFF filler as on a cartridge.
python3 - "$work/image.nds" <<'EOF'
import glob, sys
data_size, total = 192 << 20, 256 << 20
with open(sys.argv[1], "wb") as out:
    written = 0
    for path in sorted(glob.glob("/usr/lib/x86_64-linux-gnu/*.so*")):
        try:
            chunk = open(path, "rb").read(data_size - written)
        except OSError:
            continue
        out.write(chunk)
        written += len(chunk)
        if written >= data_size:
            break
    out.write(b"\0" * (data_size - written))
    out.write(b"\xff" * (total - data_size))
EOF
python3 - "$work/many.zip" <<'EOF'
import random, sys, zipfile
random.seed(1)
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(10000):
        z.writestr("set %02d/%04d - Game %05d (Europe).nds" % (i // 1000, i, i),
                   bytes(random.getrandbits(8) for _ in range(64)) * 4)
EOF
(cd "$work" && zip -q image.zip image.nds && 7z a -bd -bso0 -mx=5 image.7z image.nds &&
  python3 "$root/bench/make_stored_rar.py" image.rar image.nds)
mkdir -p "$work/out"
# The inputs' writeback must not fall into the first timings.
sync
echo "load before the run: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min), $(nproc) cores"

table="$work/table.md"
abba=("$root/bench/abba.py" --table "$table")
fresh="rm -rf '$work/out' && mkdir '$work/out'"
w="$work"
"${abba[@]}" --label "list 10,000-entry ZIP vs unzip -l" \
  --ours "'$tool' list '$w/many.zip'" --ref "unzip -l '$w/many.zip'" \
  --note "both read the central directory; ours also decodes each name and keeps the image entries"
"${abba[@]}" --label "256 MiB deflated ZIP entry vs unzip -p" --prep "$fresh" \
  --ours "'$tool' extract '$w/image.zip' image.nds '$w/out'" \
  --ref "unzip -p '$w/image.zip' image.nds > '$w/out/image.nds'" \
  --note "both check the CRC-32; ours writes under a temporary name and renames"
"${abba[@]}" --label "256 MiB 7z (LZMA2) entry vs bsdtar -x" --prep "$fresh" \
  --ours "'$tool' extract '$w/image.7z' image.nds '$w/out'" \
  --ref "bsdtar -x -f '$w/image.7z' -C '$w/out' image.nds" \
  --note "the same library (libarchive) on both sides"
"${abba[@]}" --label "256 MiB RAR (stored) entry vs bsdtar -x" --prep "$fresh" \
  --ours "'$tool' extract '$w/image.rar' image.nds '$w/out'" \
  --ref "bsdtar -x -f '$w/image.rar' -C '$w/out' image.nds" \
  --note "ours checks the stored data's CRC-32, bsdtar does not"

# What the ZIP CRC check costs: the CRC-32 of the 256 MiB image alone (in memory, medians of 7),
# against the time the unpack of the deflated entry takes.
crc_ms=$("$tool" crc "$work/image.nds" 7)
unpack_ms=$(awk -F'|' '/deflated ZIP entry/ {split($3, a, " "); print a[1]}' "$table")

echo
echo "| case | ours: median (min-max) | reference: median (min-max) | ratio ours/reference: of the medians (per pair) | peak MiB ours / reference | what differs |"
echo "|---|---|---|---|---|---|"
cat "$table"
echo
awk -v c="$crc_ms" -v u="$unpack_ms" 'BEGIN {
  printf "The CRC-32 check of the 256 MiB deflated entry: %.1f ms of computing alone, %.1f%% of the %s ms unpack.\n", c, 100 * c / u, u }'
echo "load after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
