#!/usr/bin/env bash
# Memory and time of reading large DAT files: cartwhittler-cli verify of one small image with
#   a 256 MiB DAT of ~1.1 million games (name, description, one rom with size, CRC, MD5, SHA-1)
#   a 256 MiB DAT of one game whose description is 256 MiB of text
# against the same command without a DAT. Peak memory (max RSS), wall time and processor time
# (user + system) from GNU time; on a busy machine the processor time is the steadier figure.
# Usage: bench/dat_bench.sh [BUILD_DIR]   (BENCH_DIR, default /tmp)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
cmake --build "$build" --target cartwhittler-cli >/dev/null
cli="$build/src/cli/cartwhittler-cli"
work="$(mktemp -d "${BENCH_DIR:-/tmp}/cw-dat-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import hashlib, os, random, sys
work = sys.argv[1]
random.seed(3)
target = 256 << 20
with open(os.path.join(work, "games.dat"), "w") as f:
    f.write('<?xml version="1.0"?>\n<datafile>\n<header><name>Bench</name></header>\n')
    i = 0
    while f.tell() < target:
        h = random.getrandbits(160)
        f.write('\t<game name="Game number %d (Europe) (En,Fr,De)">\n'
                '\t\t<description>Game number %d (Europe) (En,Fr,De)</description>\n'
                '\t\t<rom name="Game number %d (Europe) (En,Fr,De).nds" size="%d" crc="%08x" '
                'md5="%032x" sha1="%040x"/>\n\t</game>\n'
                % (i, i, i, random.randrange(1 << 20, 1 << 29), h & 0xFFFFFFFF,
                   h >> 32, h))
        i += 1
    f.write('</datafile>\n')
with open(os.path.join(work, "text.dat"), "w") as f:
    f.write('<?xml version="1.0"?>\n<datafile>\n<game name="Long"><description>')
    line = "x" * 1023 + "\n"
    for _ in range(target >> 10):
        f.write(line)
    f.write('</description><rom name="a" size="1" crc="00000000"/></game>\n</datafile>\n')
with open(os.path.join(work, "tiny.gba"), "wb") as f:
    f.write(bytes(range(256)) * 4)
PY

measure() {  # NAME ARGS...: one run, "NAME  wall  processor  max RSS"
  local name=$1
  shift
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$cli" verify "$@" "$work/tiny.gba" \
    >/dev/null 2>&1 || true
  read -r secs user sys kib <"$work/time"
  printf "%-30s wall %7s s  cpu %6.2f s  max RSS %5d MiB\n" "$name" "$secs" \
    "$(awk -v u="$user" -v s="$sys" 'BEGIN{print u+s}')" $((kib / 1024))
}
echo "DAT size: $(du -m "$work/games.dat" | cut -f1) MiB, $(grep -c '<game ' "$work/games.dat") games"
measure "no DAT"
measure "256 MiB DAT of games" --dat "$work/games.dat"
measure "256 MiB DAT, one long text" --dat "$work/text.dat"
