#!/usr/bin/env bash
# The bash completion of cartwhittler-cli offers every command and, for each command, the
# options its --help names, with folders after --output. bash-completion's helpers are stood in
# for, so the test needs only bash.
# Usage: completion_test.sh COMPLETION_FILE CLI
set -uo pipefail
completion=$1 cli=$2
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Stand-ins for bash-completion's helpers.
_init_completion() {
  words=("${COMP_WORDS[@]}")
  cword=$COMP_CWORD
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD - 1]}
}
_filedir() { COMPREPLY=("<files${1:+ $1}>"); }
compopt() { :; }
complete() { :; }
# shellcheck source=/dev/null
source "$completion"

# Completes the last word of the given line.
offered() {
  read -r -a COMP_WORDS <<<"$1"
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _cartwhittler_cli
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

[ "$(offered "cartwhittler-cli trim --output ")" = "<files -d>" ] || fail "--output completes folders"
[ "$(offered "cartwhittler-cli trim ")" = "<files>" ] || fail "trim completes paths"
[ "$(offered "cartwhittler-cli info ")" = "<files nds>" ] || fail "info completes DS images"
[ "$(offered "cartwhittler-cli trim --no-rec")" = "--no-recursive" ] || fail "options by prefix"
[ -z "$(offered "cartwhittler-cli list --ver")" ] || fail "--verify offered for list"

[ $failures -eq 0 ]
