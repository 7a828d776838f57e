# Bash completion for ostrel.                                -*- shell-script -*-
#
# Self-contained: it works with or without the bash-completion package, whose
# loader finds it as completions/ostrel.

# Prints the long option that WORD (--name, or --name=...) names, allowing
# any unambiguous prefix as the program does; prints nothing for anything else.
_ostrel_long_option()
{
    local name=${1#--} option match=
    name=${name%%=*}
    [[ -n $name ]] || return
    for option in greeting traditional help version; do
        if [[ $option == "$name"* ]]; then
            [[ -z $match ]] || return
            match=$option
        fi
    done
    printf '%s' "$match"
}

_ostrel()
{
    local cur=${COMP_WORDS[COMP_CWORD]} word i takes_argument=
    COMPREPLY=()

    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -n $takes_argument ]]; then
            takes_argument=
            continue
        fi
        case $word in
            --)
                return  # only operands follow, and the program takes none
                ;;
            --*=*)
                ;;      # an attached argument
            --*)
                # "=" is a word break by default, so --name=VALUE arrives as
                # the three words "--name", "=" and "VALUE".
                if [[ ${COMP_WORDS[i + 1]-} == = ]]; then
                    ((i + 2 >= COMP_CWORD)) && return  # completing VALUE
                    ((i += 2))
                    continue
                fi
                case $(_ostrel_long_option "$word") in
                    help | version) return ;;  # the program stops here
                    greeting) takes_argument=1 ;;
                esac
                ;;
            -*g)
                # A cluster that ends in -g takes the next word as TEXT.
                [[ $word =~ ^-t*g$ ]] && takes_argument=1
                ;;
        esac
    done

    # The greeting is free text: nothing to offer for it.
    [[ -n $takes_argument || $cur == --*=* ]] && return
    [[ $cur == -* ]] || return

    local options='--greeting= --traditional --help --version'
    [[ $cur == --* ]] || options="-g -t $options"
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    if [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]]; then
        compopt -o nospace
    fi
}
complete -F _ostrel ostrel
