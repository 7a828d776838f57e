#!/bin/bash
# What the bash completion of ostrel offers, one case per line.
# Usage: bash_test.bash COMPLETION-FILE
# Runs without the bash-completion package: the completion needs none of it.
set -u

# shellcheck source=/dev/null
source "$1" || exit 1
failures=0

# check LINE EXPECTED: completes the last word of LINE (empty when LINE ends
# in a blank), splitting the words as bash does by default, where "=" is a
# word of its own; EXPECTED is the sorted offer, blank-separated.
check()
{
    local line=$1 expected=$2 offered
    read -ra COMP_WORDS <<<"${line//=/ = }"
    [[ $line == *' ' ]] && COMP_WORDS+=('')
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _ostrel ostrel "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
    offered=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | xargs)
    if [[ $offered != "$expected" ]]; then
        printf 'FAIL: "%s"\n  expected: %s\n  offered:  %s\n' "$line" "$expected" "$offered"
        failures=$((failures + 1))
    fi
}

all_long='--greeting= --help --traditional --version'
# Options, long and short.
check 'ostrel --'                 "$all_long"
check 'ostrel --tr'               '--traditional'
check 'ostrel -'                  "$all_long -g -t"
check 'ostrel --g'                '--greeting='
check 'ostrel --x'                ''
check 'ostrel -t --'              "$all_long"        # last of -t/-g wins: both repeatable
check 'ostrel -gHi --'            "$all_long"        # argument attached to -g
check 'ostrel --greeting=Hi --'   "$all_long"        # argument after "="
check 'ostrel -g --help -'        "$all_long -g -t"  # "--help" is the greeting here
check 'ostrel --help=x --'        "$all_long"        # rejected, scanning goes on
# The greeting is free text: nothing is offered for it.
check 'ostrel -g '                ''
check 'ostrel -g -'               ''
check 'ostrel -tg '               ''                 # cluster ending in -g
check 'ostrel --greeting '        ''
check 'ostrel --gre '             ''                 # abbreviation of --greeting
check 'ostrel --greeting='        ''
check 'ostrel --greeting=H'       ''
# Nothing after --help, --version or "--", and no operands.
check 'ostrel --help '            ''
check 'ostrel --help -'           ''
check 'ostrel --vers --'          ''                 # abbreviation of --version
check 'ostrel -t --version -'     ''
check 'ostrel -- -'               ''
check 'ostrel '                   ''

# The function must be registered for the command.
complete -p ostrel 2>/dev/null | grep -q -- '-F _ostrel ostrel$' || {
    echo 'FAIL: no "complete -F _ostrel ostrel"'
    failures=$((failures + 1))
}

[[ $failures -eq 0 ]]
