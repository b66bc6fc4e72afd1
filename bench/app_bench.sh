#!/usr/bin/env bash
# Window benchmarks: the filter over 100,000 entries (beside grep on the same names), the time
# from process start to the shown main window (beside an empty Qt window), and opening and
# filtering the ROM database window (beside gzip and grep on the same list), and how responsive the
# window stays while a scan of 100,000 images fills the list. Run after a build:
#   bench/app_bench.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${CW_BUILD_DIR:-$root/build}}"
bench="$build/bench/app_bench"
cmake --build "$build" --target app_bench >/dev/null
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# 100,000 made-up release names in the usual shape.
python3 - "$work/names.txt" <<'PY'
import random, sys
random.seed(7)
words = ["Puzzle", "Quest", "Racer", "Garden", "Star", "Tower", "Kart", "Dragon", "Ninja", "Farm",
         "Party", "Legend", "Pocket", "Rally", "Ocean", "Castle", "Robo", "Pixel", "Moon", "Hero"]
regions = ["(Europe)", "(USA)", "(Japan)", "(Europe) (En,Fr,De)", "(Korea)"]
exts = [".nds"] * 6 + [".gba"] * 3 + [".3ds"]
with open(sys.argv[1], "w") as f:
    for i in range(100000):
        name = " ".join(random.sample(words, random.randint(2, 4)))
        f.write(f"{i % 10000:04d} - {name} {random.choice(regions)}{random.choice(exts)}\n")
PY

echo "== filter, 100000 entries ($QT_QPA_PLATFORM)"
"$bench" filter "$work/names.txt" 2>/dev/null
for needle in puzzle zzzq; do
  start=$(date +%s%N)
  grep -i -F -c "$needle" "$work/names.txt" >/dev/null || true
  end=$(date +%s%N)
  printf 'grep -i -F -c %-8s         %7.2f ms (process included)\n' "$needle" \
    "$(awk -v ns="$((end - start))" 'BEGIN { printf "%.2f", ns / 1e6 }')"
done

echo "== start-up to shown window, 5 runs each ($QT_QPA_PLATFORM)"
for mode in startup-empty startup; do
  for _ in 1 2 3 4 5; do "$bench" "$mode" 2>/dev/null; done
done

echo "== trim run over 20000 already trimmed images, one log line each, scan excluded ($QT_QPA_PLATFORM)"
mkdir -p "$work/run"
python3 - "$work/run" <<'PY'
import sys
for i in range(20000):
    with open(f"{sys.argv[1]}/{i}.gba", "wb") as f:
        f.write(b"\x11" * 600)
PY
"$bench" trimrun "$work/run" 2>/dev/null
# The CLI's own "Trimming took" line times the same span as the window's (the run, scan excluded).
start=$(date +%s%N)
took="$("$build/src/cli/cartwhittler-cli" trim "$work/run" 2>/dev/null | grep -a 'Trimming took' || true)"
end=$(date +%s%N)
echo "cartwhittler-cli trim: ${took:-?} ($(( (end - start) / 1000000 )) ms with start-up and scan)"

echo "== scan of a folder of 100,000 images in the window, 3 runs ($QT_QPA_PLATFORM)"
mkdir -p "$work/flat"
(cd "$work/flat" && seq -f 'Game %06g (Europe).nds' 1 100000 | xargs -d '\n' touch)
for _ in 1 2 3; do "$bench" scan "$work/flat" 2>/dev/null; done

echo "== ROM database window ($QT_QPA_PLATFORM)"
"$bench" romdb 2>/dev/null || echo "(no ROM list in this build)"
list="${CW_ROMLIST_XML:-$root/../shared/romlist/ADVANsCEne_NDScrc.xml}"
if [ -f "$list" ]; then
  gzip -9 -c "$list" >"$work/list.gz"
  for cmd in "gzip -dc $work/list.gz" "grep -c -i mario $list"; do
    start=$(date +%s%N)
    for _ in 1 2 3 4 5; do $cmd >/dev/null || true; done
    end=$(date +%s%N)
    printf '%-40s %7.2f ms per run (process included)\n' "${cmd//$work\//}" \
      "$(awk -v ns="$((end - start))" 'BEGIN { printf "%.2f", ns / 5e6 }')"
  done
fi
