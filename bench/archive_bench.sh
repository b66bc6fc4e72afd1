#!/usr/bin/env bash
# Times the archive layer against standard tools on the same files, in the same run:
#   listing a 10,000-entry ZIP          vs  unzip -l
#   unpacking a 256 MiB deflated image  vs  unzip -p
#   unpacking a 256 MiB image from 7z   vs  bsdtar -x
#   unpacking a 256 MiB image from RAR  vs  bsdtar -x  (stored entry: no RAR writer on Debian main)
# Each command runs RUNS times (default 5), ours and the reference in turn; the table shows the
# median wall time, the ratio ours/reference and the peak memory (max RSS) of one run.
# Usage: bench/archive_bench.sh [BUILD_DIR]      (BENCH_DIR: where the inputs go, default /tmp)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
tool="$build/bench/archive_bench_tool"
cmake --build "$build" --target archive_bench_tool >/dev/null
runs="${RUNS:-5}"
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

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
elapsed_us() {  # runs "$@" with a fresh output folder, prints its wall time in microseconds
  rm -rf "$work/out" && mkdir "$work/out" && sync
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}
peak_mib() {  # peak resident memory of one run, in MiB
  rm -rf "$work/out" && mkdir "$work/out"
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1 | awk '{printf "%.1f", $1 / 1024}'
}

printf '\n| case | ours (ms) | reference (ms) | ratio | ours peak MiB | reference peak MiB |\n'
printf '|---|---:|---:|---:|---:|---:|\n'
compare() {  # label, then the two commands as strings
  local label="$1" ours="$2" ref="$3" a=() b=() i
  for ((i = 0; i < runs; i++)); do
    a+=("$(elapsed_us bash -c "$ours")")
    b+=("$(elapsed_us bash -c "$ref")")
  done
  local ma mb
  ma=$(printf '%s\n' "${a[@]}" | median)
  mb=$(printf '%s\n' "${b[@]}" | median)
  awk -v l="$label" -v a="$ma" -v b="$mb" -v pa="$(peak_mib bash -c "exec $ours")" \
    -v pb="$(peak_mib bash -c "exec $ref")" \
    'BEGIN {printf "| %s | %.1f | %.1f | %.2f | %s | %s |\n", l, a / 1000, b / 1000, a / b, pa, pb}'
}

w="$work"
compare "list 10,000-entry ZIP vs unzip -l" \
  "'$tool' list '$w/many.zip'" "unzip -l '$w/many.zip'"
compare "256 MiB deflated ZIP entry vs unzip -p" \
  "'$tool' extract '$w/image.zip' image.nds '$w/out'" "unzip -p '$w/image.zip' image.nds > '$w/out/image.nds'"
compare "256 MiB 7z (LZMA2) entry vs bsdtar -x" \
  "'$tool' extract '$w/image.7z' image.nds '$w/out'" "bsdtar -x -f '$w/image.7z' -C '$w/out' image.nds"
compare "256 MiB RAR (stored) entry vs bsdtar -x" \
  "'$tool' extract '$w/image.rar' image.nds '$w/out'" "bsdtar -x -f '$w/image.rar' -C '$w/out' image.nds"
