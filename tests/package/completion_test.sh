#!/usr/bin/env bash
# The bash completion of cartwhittler-cli offers every command and, for each command, the
# options its --help names, with folders after --output; that of the window program offers the
# options its --help names, and paths. bash-completion's helpers are stood in for, so the test
# needs only bash.
# Usage: completion_test.sh COMPLETION_FILE CLI [WINDOW_COMPLETION_FILE WINDOW_PROGRAM]
set -uo pipefail
completion=$1 cli=$2 window_completion=${3-} window=${4-}
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Stand-ins for bash-completion's helpers; -s splits "--option=value" as bash-completion does.
_init_completion() {
  words=("${COMP_WORDS[@]}")
  cword=$COMP_CWORD
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD - 1]}
  if [[ ${1-} == -s && $cur == --?*=* ]]; then
    prev=${cur%%=*}
    cur=${cur#*=}
  fi
}
_filedir() { COMPREPLY=("<files${1:+ $1}>"); }
compopt() { :; }
complete() { :; }
# shellcheck source=/dev/null
source "$completion"

# Completes the last word of the given line, with the completion function of its program.
offered() {
  read -r -a COMP_WORDS <<<"$1"
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  if [[ ${COMP_WORDS[0]} == cartwhittler ]]; then _cartwhittler; else _cartwhittler_cli; fi
  echo "${COMPREPLY[*]}"
}

help=$("$cli" --help)
commands=$(sed -n 's/^  cartwhittler-cli \([a-z]\+\).*/\1/p' <<<"$help")
got=" $(offered "cartwhittler-cli ") "
for command in $commands --help --version; do
  [[ $got == *" $command "* ]] || fail "'$command' is not offered as a command: $got"
done

# Every option of --help is offered after at least one command.
all=""
for command in $commands; do all+=" $(offered "cartwhittler-cli $command --")"; done
for option in $(grep -oE -- '--[a-z0-9][a-z0-9-]*' <<<"$help" | sort -u); do
  [[ $option == --version ]] && continue
  [[ " $all " == *" $option "* ]] || fail "$option is not offered after any command"
done

# Each command is offered the options its parser takes, and no other: an option offered but
# refused would end in a usage error.
for command in $commands; do
  for option in $(offered "cartwhittler-cli $command --"); do
    [[ $option == --help ]] && continue
    args=("$command" "$option")
    case $option in
      --output) args+=(/) ;;
      --filter | --dat) args+=(x) ;;
      --fill) args+=(00) ;;
      --jobs) args+=(2) ;;
    esac
    [[ $command == trim && $option == --dat ]] && args+=(--verify)
    [[ $command == restore && $option == --fill ]] && args+=(--unverified)
    [[ $command != romdb ]] && args+=(/nonexistent-path)
    "$cli" "${args[@]}" >/dev/null 2>"$work/err"
    grep -q "Try 'cartwhittler-cli --help'" "$work/err" &&
      fail "$command offers $option, which it refuses: $(head -n 1 "$work/err")"
  done
done

[ "$(offered "cartwhittler-cli trim --output ")" = "<files -d>" ] || fail "--output completes folders"
[ "$(offered "cartwhittler-cli trim --output=")" = "<files -d>" ] ||
  fail "--output= completes folders"
[ "$(offered "cartwhittler-cli verify --dat=")" = "<files @(dat|xml)>" ] ||
  fail "--dat= completes DAT files"
[ "$(offered "cartwhittler-cli trim ")" = "<files>" ] || fail "trim completes paths"
[ "$(offered "cartwhittler-cli info ")" = "<files nds>" ] || fail "info completes DS images"
[ "$(offered "cartwhittler-cli trim --no-rec")" = "--no-recursive" ] || fail "options by prefix"
[ -z "$(offered "cartwhittler-cli list --ver")" ] || fail "--verify offered for list"
[ "$(offered "cartwhittler-cli trim --da")" = "--dat" ] || fail "--dat not offered for trim"
[ -z "$(offered "cartwhittler-cli verify --dry")" ] || fail "--dry-run offered for verify"

# The window program: its --help answers without a display and names the options offered.
if [ -n "$window" ]; then
  # shellcheck source=/dev/null
  source "$window_completion"
  window_help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$window" --help) ||
    fail "cartwhittler --help without a display"
  got=" $(offered "cartwhittler --") "
  for option in $(grep -oE -- '--[a-z0-9][a-z0-9-]*' <<<"$window_help" | sort -u); do
    [[ $got == *" $option "* ]] || fail "cartwhittler: $option is not offered: $got"
  done
  [ "$(offered "cartwhittler ")" = "<files @(nds|gba|3ds|3dz|zip|rar|7z)>" ] ||
    fail "cartwhittler completes folders, images and archives"
  [ "$(offered "cartwhittler -- --")" = "<files @(nds|gba|3ds|3dz|zip|rar|7z)>" ] ||
    fail "cartwhittler completes paths after --"
fi

[ $failures -eq 0 ]
