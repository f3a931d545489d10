# bash completion for icvconv: its options, and the encoding names of the
# icvconv being completed, as its -l lists them.

_icvconv_encodings() {
    local program=$1
    "$program" -l 2>/dev/null | awk '
        /^encodings/ { names = 1; next }
        /^conversions/ { names = 0 }
        names { for (i = 1; i <= NF; i++) print $i }'
}

_icvconv() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev= prefix=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # readline splits --from-code=NAME at the '=' into three words.
    if [[ $cur == "=" ]]; then
        cur=
    elif [[ $prev == "=" ]]; then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    elif [[ $cur == --*=* ]]; then # '=' not among the word breaks
        prev=${cur%%=*}
        prefix=$prev=
        cur=${cur#*=}
    fi
    local program=${COMP_WORDS[0]}
    [[ $program == "~"* ]] && program=$HOME${program#\~}
    COMPREPLY=()
    case $prev in
    -f | --from-code | -t | --to-code)
        local IFS=$'\n' names
        names=$(_icvconv_encodings "$program")
        # The source may be detected.
        [[ $prev == -f || $prev == --from-code ]] && names+=$'\nauto'
        COMPREPLY=($(compgen -P "$prefix" -W "$names" -- "$cur"))
        return
        ;;
    --illegal)
        COMPREPLY=($(compgen -P "$prefix" -W "fail drop subst replace hex" -- "$cur"))
        return
        ;;
    --nonid)
        COMPREPLY=($(compgen -P "$prefix" -W "subst drop hex translit" -- "$cur"))
        return
        ;;
    -o | --output)
        COMPREPLY=($(compgen -f -- "$cur"))
        return
        ;;
    --module-dir)
        COMPREPLY=($(compgen -d -- "$cur"))
        return
        ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "-f --from-code= -t --to-code= -o --output= -c --illegal=
            --nonid= --compose --unhex --unhex-nonid --check --detect --in-place -s --silent --verbose
            --progress --no-progress -l --list --module-dir= -h --help -V --version" -- "$cur"))
        # An option that takes its value after '=' waits for it.
        [[ ${#COMPREPLY[@]} == 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
        return
    fi
    COMPREPLY=($(compgen -f -- "$cur"))
}

complete -F _icvconv -o filenames icvconv
