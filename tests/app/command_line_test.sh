#!/usr/bin/env bash
# The window program answers --help and --version in a terminal, without a display.
# Usage: command_line_test.sh PROGRAM VERSION
set -uo pipefail
program=$1 version=$2
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@"; }

[ "$(run --version)" = "cartwhittler $version" ] || fail "--version: $(run --version 2>&1)"

help=$(XDG_DATA_HOME=/home/u/data XDG_DATA_DIRS=/opt/share run --help) || fail "--help status"
grep -q "^Usage:" <<<"$help" || fail "--help shows no usage: $help"
# The data folders as they are here, in the order they are looked up.
folders=$(grep '^  /' <<<"$help")
expected=$(printf '  %s\n' /home/u/data/cartwhittler/ /opt/share/cartwhittler/ \
  "$(dirname "$(readlink -f "$program")")/")
[ "$folders" = "$expected" ] || fail "--help names the data folders: $folders"

# Without those options it still needs a display, and says so.
run 2>/dev/null && fail "started without a display"
# After "--" an argument is a PATH, not an option.
run -- --version >/dev/null 2>&1 && fail "'-- --version' was taken as the option"
# Output that cannot be written is an error.
run --version >/dev/full 2>/dev/null && fail "--version into a full disk succeeded"

[ $failures -eq 0 ]
