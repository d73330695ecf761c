#!/usr/bin/env bash
# completion_test.sh COMPLETION TOOL: sources bash-completion and the completion of zorvik-dict,
# and asks it what a user's Tab would: the commands (the ones TOOL lists), options, --format
# values and file names.
set -uo pipefail
completion=$1 tool=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion || fail "bash-completion is not installed"
# shellcheck disable=SC1090
source "$completion"
[[ $(complete -p zorvik-dict) == *_zorvik_dict* ]] || fail "the completion is not registered for zorvik-dict"

# The words a user typed, the last one being completed; prints the answers sorted, one a line.
ask() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _zorvik_dict zorvik-dict "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort
}
expect() { # expect "ANSWERS" WORDS...
    local want=$1
    shift
    local got
    got=$(ask "$@" | tr '\n' ' ' | sed 's/ $//')
    [[ $got == "$want" ]] || fail "completing '$*': got '$got', expected '$want'"
}

usage=$("$tool" help)
commands=$(sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p' <<<"$usage" | sort | tr '\n' ' ' | sed 's/ $//')
[[ $commands == *help*info*merge* ]] || fail "$tool help lists no commands"
# Every option the tool knows is offered somewhere.
for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$usage" | sort -u); do
    grep -q -- "$option" "$completion" || fail "the completion never offers $option"
done

cd "$scratch" && touch astrology.dll update.dll terms.csv && mkdir folder
expect "$commands" zorvik-dict ""
expect "$commands" zorvik-dict help ""
expect "search" zorvik-dict sea
expect "--help --password-file --version" zorvik-dict --
expect "jet3 jet4" zorvik-dict create new.dll --format ""
expect "--dry-run --help --json --password-file" zorvik-dict merge --
expect "--help --json --password-file --wildcard" zorvik-dict search --
expect "astrology.dll folder terms.csv update.dll" zorvik-dict info ""
expect "update.dll" zorvik-dict merge astrology.dll up
expect "terms.csv" zorvik-dict create new.dll --from te
expect "astrology.dll" zorvik-dict --password-file astr
# A term cannot be completed: after search FILE nothing is offered.
expect "" zorvik-dict search astrology.dll ""
echo "completion answers as expected"
