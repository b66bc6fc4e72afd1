#!/usr/bin/env bash
# Trim-core benchmarks against standard tools, on the same disk in the same run.
# Usage: bench/run.sh [WORKDIR]   (WORKDIR defaults to a fresh folder under /tmp; needs ~1.5 GiB)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CW_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh" >/dev/null
cli="$build/src/cli/cartwhittler-cli"
work="${1:-$(mktemp -d /tmp/cwbench-XXXXXX)}"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
export LC_ALL=C

now() { date +%s%N; }
ms() { echo $(( ($2 - $1) / 1000000 )); }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# A DS image of SIZE bytes (sparse) whose header says it uses USED bytes.
make_nds() {
  truncate -s "$2" "$1"
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(( $3 & 255 )) $(( ($3 >> 8) & 255 )) $(( ($3 >> 16) & 255 )) $(( ($3 >> 24) & 255 )))" |
    dd of="$1" bs=1 seek=128 conv=notrunc status=none
}

echo "== cutting in place: 200 images of 512 MiB against 200 of 8 MiB (sparse files)"
for size in 8 512; do
  times=()
  for run in 1 2 3; do
    rm -rf "$work/inplace"; mkdir -p "$work/inplace"
    for i in $(seq 1 200); do make_nds "$work/inplace/$i.nds" $((size << 20)) $((4 << 20)); done
    t0=$(now); "$cli" trim "$work/inplace" >/dev/null; t1=$(now)
    times+=("$(ms "$t0" "$t1")")
  done
  printf '%s\n' "${times[@]}" | median > "$work/inplace-$size.ms"
  echo "  $size MiB images: $(cat "$work/inplace-$size.ms") ms (median of 3)"
done
echo "  ratio 512/8: $(awk -v a="$(cat "$work/inplace-512.ms")" -v b="$(cat "$work/inplace-8.ms")" 'BEGIN {printf "%.2f", (b ? a / b : 0)}')"

echo "== copy mode: one 512 MiB image into the output folder against cp of a file of the trimmed length"
used=$((500 << 20))
head -c $((512 << 20)) /dev/urandom > "$work/big.nds"
dd if=/dev/zero of="$work/big.nds" bs=4096 count=1 conv=notrunc status=none  # a plain DS header
make_nds "$work/big.nds" $((512 << 20)) $used
dd if=/dev/zero of="$work/big.nds" bs=1 seek=$used count=136 conv=notrunc status=none
head -c $used "$work/big.nds" > "$work/ref.bin"
cat "$work/big.nds" "$work/ref.bin" >/dev/null
ours=(); theirs=()
for run in 1 2 3 4 5; do
  rm -rf "$work/out" "$work/out2"; mkdir -p "$work/out" "$work/out2"; sync
  t0=$(now); "$cli" trim --output "$work/out" "$work/big.nds" >/dev/null; sync; t1=$(now)
  ours+=("$(ms "$t0" "$t1")")
  t0=$(now); cp "$work/ref.bin" "$work/out2/"; sync; t1=$(now)
  theirs+=("$(ms "$t0" "$t1")")
done
o=$(printf '%s\n' "${ours[@]}" | median); c=$(printf '%s\n' "${theirs[@]}" | median)
cmp -n $used "$work/out/big.nds" "$work/ref.bin" && [ "$(stat -c %s "$work/out/big.nds")" = "$used" ]
echo "  cartwhittler-cli: $o ms, cp: $c ms (median of 5, each followed by sync), ratio $(awk -v a="$o" -v b="$c" 'BEGIN {printf "%.2f", a / b}')"
rm -rf "$work/out" "$work/out2" "$work/big.nds" "$work/ref.bin"

echo "== GBA: 32 MiB image with 1 MiB of data"
head -c $((1 << 20)) /dev/urandom > "$work/g.gba"
head -c $((31 << 20)) /dev/zero | tr '\0' '\377' >> "$work/g.gba"
"$build/bench/cw_bench_gba_reads" "$work/g.gba" | sed 's/^/  /'
echo "  (filler run: $((31 << 20)) bytes)"

echo "== folder walk: 50,000 files against find -type f"
mkdir -p "$work/tree"
for d in $(seq 1 500); do
  mkdir -p "$work/tree/d$((d % 20))/s$d"
  (cd "$work/tree/d$((d % 20))/s$d" && touch $(seq -f 'g%g.nds' 1 100))
done
find "$work/tree" -type f >/dev/null
ours=(); theirs=(); walk=(); sized=()
for run in 1 2 3 4 5; do
  t0=$(now); find "$work/tree" -type f >/dev/null; t1=$(now); theirs+=("$(ms "$t0" "$t1")")
  t0=$(now); find "$work/tree" -type f -printf '%s\n' >/dev/null; t1=$(now); sized+=("$(ms "$t0" "$t1")")
  t0=$(now); "$cli" list --no-archives "$work/tree" >/dev/null; t1=$(now); ours+=("$(ms "$t0" "$t1")")
  walk+=("$("$build/bench/cw_bench_walk" "$work/tree" | awk '{print int($4)}')")
done
f=$(printf '%s\n' "${theirs[@]}" | median); fs=$(printf '%s\n' "${sized[@]}" | median); o=$(printf '%s\n' "${ours[@]}" | median); w=$(printf '%s\n' "${walk[@]}" | median)
echo "  find -type f: $f ms; find -type f -printf %s (sizes, as the scan needs): $fs ms"
echo "  walk alone: $w ms; cartwhittler-cli list (walk + list + output): $o ms (medians of 5)"
