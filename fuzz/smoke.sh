#!/usr/bin/env bash
# Runs every fuzz target for SECONDS (default 60), starting from its kept inputs, and prints each
# target's execution count. A crash input is saved under BUILD/crashes/ and fails the run.
# Usage: fuzz/smoke.sh BUILD_DIR [SECONDS] [TARGET...]   (BUILD_DIR configured with -DCW_FUZZ=ON)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$1"
seconds="${2:-60}"
shift $(($# < 2 ? $# : 2))

# Target and the folders of inputs it starts from: kept inputs (replayed by the ordinary tests)
# and seeds (fuzz/seeds: starting points only). A dictionary fuzz/NAME.dict is used when present.
declare -A seeds=(
  [trim_point_fuzz]="fuzz/regressions/trim_point"
  [zip_reader_fuzz]="tests/archive/zip_regressions fuzz/seeds/zip"
  [rar_headers_fuzz]="fuzz/regressions/rar_headers fuzz/seeds/rar"
  [fuzz_tag_text]="fuzz/regressions/tag_text"
  [dat_reader_fuzz]="fuzz/regressions/dat_reader"
)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for target in "${!seeds[@]}"; do [ -x "$build/fuzz/$target" ] && targets+=("$target"); done
fi

mkdir -p "$build/crashes"
status=0
for target in "${targets[@]}"; do
  exe="$build/fuzz/$target"
  [ -x "$exe" ] || { echo "$target: not built in $build"; status=1; continue; }
  # New inputs go to a scratch corpus, so the kept folders only change by hand.
  corpus="$(mktemp -d "/tmp/cw-fuzz-$target-XXXXXX")"
  for dir in ${seeds[$target]:-}; do cp -r "$root/$dir/." "$corpus/" 2>/dev/null || true; done
  log="$build/crashes/$target.log"
  dict=()
  [ -f "$root/fuzz/${target%_fuzz}.dict" ] && dict=(-dict="$root/fuzz/${target%_fuzz}.dict")
  if "$exe" "$corpus" "${dict[@]}" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
    -artifact_prefix="$build/crashes/$target-" -print_final_stats=1 >"$log" 2>&1; then
    echo "$target: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" |
      awk '{print $2}') runs in ${seconds} s, no failure"
  else
    echo "$target: FAILED (log: $log)"
    tail -40 "$log"
    status=1
  fi
  rm -rf "$corpus"
done
exit $status
