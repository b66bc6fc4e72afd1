#!/usr/bin/env bash
# Times verify and restore on large images against plain reading and writing of the same bytes:
#   verify of a 512 MiB image         vs  zlib's crc32 over the file (1 MiB reads, same tool)
#   the same with a DAT of 1,000 and of 100,000 entries (the sizes spread above the image)
#   verify of a zipped 512 MiB image from the archive's directory (no inflation)
#   restore of a 400 MiB image to 512 MiB in place  vs  appending 112 MiB with python3 + fsync
#   cartwhittler-cli verify --quick of a 10,000-entry ZIP  vs  unzip -v (bench/abba.py, as bench/run.sh)
#   cartwhittler-cli verify of a 2,000-entry deflated ZIP (every byte)  vs  unzip -t (the same)
# Pairs run in alternating order (A B B A ...), the first pair is a warm-up and is dropped; the
# table shows the median and the range (min-max) in milliseconds.
# Usage: bench/verify_bench.sh [BUILD_DIR]   (RUNS: timed pairs, default 6; BENCH_DIR, default /tmp)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
tool="$build/bench/verify_bench_tool"
cmake --build "$build" --target verify_bench_tool cartwhittler-cli >/dev/null
runs="${RUNS:-6}"
work="$(mktemp -d "${BENCH_DIR:-/tmp}/cw-verify-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT

echo "load before the run: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min), $(nproc) cores"
echo "Preparing inputs in $work ..."
python3 - "$work" <<'PY'
import os, random, sys, zlib
work = sys.argv[1]
random.seed(2)
used, full = 400 << 20, 512 << 20
block = random.randbytes(1 << 20)
crc = 0
with open(os.path.join(work, "full.nds"), "wb") as f:
    for i in range(used >> 20):
        chunk = bytes([i & 0xFF]) + block[1:]
        f.write(chunk); crc = zlib.crc32(chunk, crc)
    pad = b"\xff" * (1 << 20)
    for _ in range((full - used) >> 20):
        f.write(pad); crc = zlib.crc32(pad, crc)
os.truncate(os.path.join(work, "full.nds"), full)
with open(os.path.join(work, "full.nds"), "rb") as src, open(os.path.join(work, "cut.nds"), "wb") as dst:
    left = used
    while left:
        chunk = src.read(min(left, 1 << 24)); dst.write(chunk); left -= len(chunk)
def dat(path, n):
    with open(path, "w") as f:
        f.write('<?xml version="1.0"?>\n<datafile>\n')
        for i in range(n - 1):
            size = random.randrange(1 << 20, 1 << 30)
            f.write('<game name="Game %d"><rom name="g%d.nds" size="%d" crc="%08x"/></game>\n'
                    % (i, i, size, random.getrandbits(32)))
        f.write('<game name="The One"><rom name="one.nds" size="%d" crc="%08x"/></game>\n</datafile>\n'
                % (full, crc))
dat(os.path.join(work, "1k.dat"), 1000)
dat(os.path.join(work, "100k.dat"), 100000)
PY
(cd "$work" && zip -q -1 cut.zip cut.nds)

median_range() {  # milliseconds from microseconds on stdin: "median (min-max)"
  sort -n | awk '{a[NR]=$1/1000} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2;
    printf "%9.1f ms (%.1f-%.1f)", m, a[1], a[NR]}'
}

# pair NAME_A CMD_A... -- NAME_B CMD_B...: alternating runs, the first pair dropped.
pair() {
  local -a a=() b=()
  local name_a="$1"; shift
  while [[ "$1" != "--" ]]; do a+=("$1"); shift; done
  shift
  local name_b="$1"; shift
  b=("$@")
  : >"$work/ta"; : >"$work/tb"
  for ((i = 0; i <= runs; i++)); do
    if ((i % 2 == 0)); then
      t1=$("${a[@]}" 2>/dev/null); t2=$("${b[@]}" 2>/dev/null)
    else
      t2=$("${b[@]}" 2>/dev/null); t1=$("${a[@]}" 2>/dev/null)
    fi
    if ((i > 0)); then echo "$t1" >>"$work/ta"; echo "$t2" >>"$work/tb"; fi
  done
  local ma mb
  ma=$(median_range <"$work/ta"); mb=$(median_range <"$work/tb")
  printf '%-44s %s\n%-44s %s\n' "$name_a" "$ma" "$name_b" "$mb"
  awk -v x="$(sort -n "$work/ta" | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')" \
      -v y="$(sort -n "$work/tb" | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')" \
      'BEGIN {printf "%-44s %9.2f x\n", "  ratio (first / second, medians)", x / y}'
}

echo
echo "Verify of a 400 MiB image cut from 512 MiB (page cache warm after the warm-up pair):"
pair "zlib crc32 over the file" "$tool" crc "$work/cut.nds" -- \
     "verify, DAT of 1,000 entries" "$tool" verify "$work/cut.nds" "$work/1k.dat"
pair "verify, DAT of 1,000 entries" "$tool" verify "$work/cut.nds" "$work/1k.dat" -- \
     "verify, DAT of 100,000 entries" "$tool" verify "$work/cut.nds" "$work/100k.dat"
echo
echo "Verify of the 512 MiB image itself:"
pair "zlib crc32 over the file" "$tool" crc "$work/full.nds" -- \
     "verify, DAT of 1,000 entries" "$tool" verify "$work/full.nds" "$work/1k.dat"
echo
echo "Verify of the zipped image from the archive's directory:"
pair "verify-zip, DAT of 1,000 entries" "$tool" verify-zip "$work/cut.zip" cut.nds "$work/1k.dat" -- \
     "verify-zip, DAT of 100,000 entries" "$tool" verify-zip "$work/cut.zip" cut.nds "$work/100k.dat"
echo
echo "Restore 400 MiB -> 512 MiB in place (each run on a fresh 400 MiB copy; flushed to disk):"
restore_ours() { cp "$work/cut.nds" "$work/r.nds"; sync; "$tool" restore "$work/r.nds" $((512 << 20)); }
restore_ref() {
  cp "$work/cut.nds" "$work/r.nds"; sync
  python3 - "$work/r.nds" <<'PY'
import os, sys, time
t = time.perf_counter()
with open(sys.argv[1], "ab") as f:
    pad = b"\xff" * (1 << 20)
    for _ in range(112):
        f.write(pad)
    f.flush(); os.fsync(f.fileno())
print(int((time.perf_counter() - t) * 1e6))
PY
}
pair "restore (pad in place, fsync)" restore_ours -- "python3: append 112 MiB of 0xFF, fsync" restore_ref
echo
echo "Verify of a ZIP of 10,000 images, each from the archive's directory:"
python3 - "$work/many.zip" <<'PY'
import random, sys, zipfile
random.seed(1)
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(10000):
        z.writestr("set %02d/%04d - Game %05d (Europe).nds" % (i // 1000, i, i),
                   bytes(random.getrandbits(8) for _ in range(64)) * 4)
PY
sync
"$root/bench/abba.py" --label "cartwhittler-cli verify --quick of a 10,000-entry ZIP vs unzip -v" \
  --ours "'$build/src/cli/cartwhittler-cli' verify --quick '$work/many.zip'" --ref "unzip -v '$work/many.zip'" \
  --note "both read the central directory and print each entry's CRC-32; ours also inflates each entry's first 512 bytes (the header) and looks it up in the built-in list"

echo "Verify of a deflated ZIP of 2,000 images, every entry read:"
python3 - "$work/data.zip" <<'PY'
import random, sys, zipfile
random.seed(3)
# GBA images of 128 KiB: 64 KiB of data, then the 0xFF filler.
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(2000):
        data = random.randbytes(4096) * 16
        z.writestr("set %02d/%04d - Game %05d (Europe).gba" % (i // 100, i, i), data + b"\xff" * 65536)
PY
sync
"$root/bench/abba.py" --label "cartwhittler-cli verify of a 2,000-entry deflated ZIP (250 MiB unpacked) vs unzip -t" \
  --ours "'$build/src/cli/cartwhittler-cli' verify '$work/data.zip'" --ref "unzip -t '$work/data.zip'" \
  --note "both inflate every entry and check its CRC-32; ours also decides each image against the built-in list and prints a line for it"
echo "load after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
