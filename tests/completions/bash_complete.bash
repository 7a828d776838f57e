#!/bin/bash
# What a bash completion offers for command lines, through the function that
# it registers for the command, called as bash's programmable completion
# calls it.  Runs without the bash-completion package: the completion needs
# none of it.  FILE may also be that package's loader, which then looks the
# completion up on its search path as at the first Tab; where it finds none,
# nothing is offered.
# Usage: bash bash_complete.bash FILE COMMAND LINE...
# For each LINE the output is a line "<case>" and then each offered word on a
# line "<hit>WORD".
set -u
# shellcheck source=/dev/null
source "$1" || exit 2
command=$2
shift 2

if ! complete -p "$command" >/dev/null 2>&1 && declare -F __load_completion >/dev/null; then
    if ! __load_completion "$command"; then
        printf '<case>\n%.0s' "$@"
        exit 0
    fi
fi
registered=$(complete -p "$command" 2>/dev/null)
if [[ ! $registered =~ -F\ ([^ ]+)\ "$command"$ ]]; then
    echo "bash_complete.bash: no \"complete -F FUNCTION $command\" in the file" >&2
    exit 2
fi
function=${BASH_REMATCH[1]}

# The last word of LINE is completed (empty when LINE ends in a blank); the
# words are split as bash does by default, where "=" is a word of its own.
for line in "$@"; do
    read -ra COMP_WORDS <<<"${line//=/ = }"
    [[ $line == *' ' ]] && COMP_WORDS+=('')
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    "$function" "$command" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
    echo '<case>'
    for word in "${COMPREPLY[@]}"; do
        echo "<hit>$word"
    done
done
