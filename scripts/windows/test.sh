#!/usr/bin/env bash
# Cross-builds the command line and the core, archive and CLI tests for 64-bit Windows into
# build-win/ (or $CW_WIN_BUILD_DIR) and runs those suites under Wine, then compares what the
# Linux and the Windows program make of the same folder (compare.sh). On a fresh Debian 12
# machine it installs what it needs first (MinGW-w64, Wine) and builds the dependencies into
# $CW_WIN_DEPS (default ~/.cache/cartwhittler/win-deps), which later runs reuse.
#   scripts/windows/test.sh [CMAKE-ARGS...]
# It also makes the release zip (the windows_release target). Exits non-zero when anything
# fails. The comparison takes the Linux program $CW_LINUX_CLI, or builds one into
# build-win/linux/; CW_WIN_COMPARE=0 leaves it out.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
deps="${CW_WIN_DEPS:-$HOME/.cache/cartwhittler/win-deps}"
build="${CW_WIN_BUILD_DIR:-$root/build-win}"
jobs="$(nproc)"
# shellcheck source-path=SCRIPTDIR source=debsrc.sh
. "$here/debsrc.sh"

debsrc_install_packages wine64 cmake ninja-build g++ zip p7zip-full python3 groff-base
"$here/build-deps.sh" "$deps"

if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER="${CMAKE_C_COMPILER_LAUNCHER:-ccache}"
  export CMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}"
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$here/toolchain.cmake" -DCW_WIN_DEPS="$deps" -DCW_BUILD_APP=OFF \
  "$@" >/dev/null
cmake --build "$build" --parallel "$jobs"
cmake --build "$build" --parallel "$jobs" --target windows_release

# The Linux program the comparison takes: $CW_LINUX_CLI, or one built beside the Windows build.
linux_cli="${CW_LINUX_CLI:-}"
if [ "${CW_WIN_COMPARE:-1}" = 1 ] && [ -z "$linux_cli" ]; then
  "$root/scripts/bootstrap.sh"
  cmake -S "$root" -B "$build/linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCW_BUILD_APP=OFF -DCW_BUILD_TESTS=OFF -DCW_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build/linux" --parallel "$jobs" --target cartwhittler-cli
  linux_cli="$build/linux/src/cli/cartwhittler-cli"
fi

# A throwaway Wine prefix; one wineserver kept running for all the test programs. It is told to
# stay before wineboot starts it (a running server cannot be told so): otherwise it and Wine's own
# services stop whenever no test runs for two seconds and start again under the next test, whose
# output pipe they then hold, and a test that starts while they stop can fail without a word.
tmp="$(mktemp -d)"
export WINEPREFIX="$tmp/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  if [ -d "$WINEPREFIX" ]; then /usr/lib/wine/wineserver -k 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
mkdir "$WINEPREFIX"
if ! /usr/lib/wine/wineserver -p >"$tmp/wineboot.log" 2>&1 ||
   ! /usr/lib/wine/wine64 wineboot --init >>"$tmp/wineboot.log" 2>&1; then
  cat "$tmp/wineboot.log" >&2
  exit 1
fi

# A test that fails is run once more: under Wine a test program has failed at its start, before
# the test's first line. The summary names every test that passed only the second time, and the
# failed first run stays in the log above it.
status=0
summary=()
for suite in core archive cli; do
  log="$tmp/ctest-$suite.log"
  if ctest --test-dir "$build" -L "^$suite\$" --output-on-failure --parallel "$jobs" \
       --timeout 600 --repeat until-pass:2 >"$log" 2>&1; then
    result="passed"
  else
    result="FAILED"
    status=1
  fi
  cat "$log"
  # ctest's own tally ("100% tests passed, 0 tests failed out of 312") and its skips.
  # ctest counts a skipped test as passed.
  total="$(sed -n -E 's/^[0-9]+% tests passed, [0-9]+ tests? failed out of ([0-9]+)$/\1/p' "$log")"
  failed="$(sed -n -E 's/^[0-9]+% tests passed, ([0-9]+) tests? failed out of [0-9]+$/\1/p' "$log")"
  skipped="$(grep -c '(Skipped)$' "$log" || true)"
  if [ -n "$total" ]; then
    passed=$((total - failed - skipped))
    summary+=("$suite: $result: $passed passed, $skipped skipped, $failed failed, of $total")
  else
    summary+=("$suite: $result: no tests ran")
  fi
  # Tests with a failed run (not a skip) that are not among the failed at the end.
  retried="$(comm -23 \
    <(sed -n -E '/\*\*\*Skipped/!s/^.*Test +#[0-9]+: ([^ ]+) .*\*\*\*.*$/\1/p' "$log" | sort -u) \
    <(sed -n '/The following tests FAILED:/,$p' "$log" |
      sed -n -E 's/^[[:space:]]+[0-9]+ - ([^ ]+).*$/\1/p' | sort -u) | paste -sd ' ' -)"
  if [ -n "$retried" ]; then summary+=("  $suite: passed only when run again: $retried"); fi
done

if [ "${CW_WIN_COMPARE:-1}" = 1 ]; then
  if "$here/compare.sh" "$build/src/cli/cartwhittler-cli.exe" "$linux_cli"; then
    summary+=("Linux and Windows results of the mixed folder: the same")
  else
    summary+=("Linux and Windows results of the mixed folder: DIFFERENT")
    status=1
  fi
fi

echo
echo "Windows build in $build, tests under $(/usr/lib/wine/wine64 --version 2>/dev/null):"
for line in "${summary[@]}"; do echo "  $line"; done
exit "$status"
