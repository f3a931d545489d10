#!/usr/bin/env bash
# Which transliteration library a module loads: the one beside it, under
# the file name of its fixed path, before the one at the fixed path.  The
# module is a build whose fixed path is the tests' own library, which
# transliterates U+10041 to "AE" and nothing else; the shipped one gives
# "e" for U+00E9 and nothing for U+10041.
#
# usage: check_search_order.sh ICVCONV MODULE FIXED_LIBRARY SHIPPED_LIBRARY IDENTITY_MODULE
set -euo pipefail
icvconv=$1
module=$2
fixed=$3
shipped=$4
identity=$5 # UCS-4BE%UCS-4BE, which icvconv reads positions back with
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$module" "$identity" "$dir/"
failures=0
expect() {
  local got
  got=$(printf '\x00\x00\x00\xe9\x00\x01\x00\x41' |
        "$icvconv" --module-dir "$dir" -f UCS-4BE -t EUC-KR//TRANSLIT 2>/dev/null) || true
  if [ "$got" != "$2" ]; then
    echo "FAIL: $1: wrote '$got', expected '$2'"
    failures=$((failures + 1))
  fi
}
expect "only the fixed path has a library" "?AE"
cp "$shipped" "$dir/$(basename "$fixed")"
expect "a library beside the module comes first" "e?"
chmod o+w "$dir/$(basename "$fixed")"
expect "one beside it that others can write is passed over" "?AE"
[ $failures -eq 0 ] || exit 1
echo "the library beside the module first, then the fixed path"
