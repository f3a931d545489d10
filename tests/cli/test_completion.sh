#!/bin/bash
# The bash completion of icvconv, sourced as bash would: encoding names come
# from the icvconv given, options from the file.
# usage: test_completion.sh ICVCONV SOURCE_DIR
set -u
icvconv=$1
source "$2/cli/completion/icvconv.bash"
failed=0

# words (the program first), then a word that must be offered, or "!WORD"
# for one that must not
check() {
    local want=$1
    shift
    COMP_WORDS=("$icvconv" "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _icvconv
    local found=0 w
    for w in "${COMPREPLY[@]}"; do
        [[ $w == "${want#!}" ]] && found=1
    done
    if [[ $want == !* ]]; then found=$((1 - found)); fi
    if ((found == 0)); then
        echo "FAIL: '$*' offers (${COMPREPLY[*]}), expected $want"
        failed=1
    fi
}

check EUC-KR -f EU
check '!UTF-8' -f EU
check CP949 -t CP
check UTF-8 --to-code = UTF
check EUC-KR --from-code = E
check --from-code=EUC-KR --from-code=EU
check --illegal=hex --illegal=h
check ISO-2022-KR -f EUC-KR -t IS
check auto -f au
check --from-code=auto --from-code=a
check '!auto' -t au
check --in-place --in
check --detect --det
check drop --illegal = d
check translit --nonid = tr
check '!EUC-KR' -f EUC-KR x
exit $failed
