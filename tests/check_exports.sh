#!/usr/bin/env bash
# A module exports exactly its entry points, unmangled, and needs nothing
# beyond the C library at run time.
#
# usage: check_exports.sh MODULE SYMBOL...   (the symbols its build exports)
# The first module, EUC-KR%UCS-4BE.so, is held to its fixed list whatever
# its build says.
set -euo pipefail
module=$1
shift
expected=$(printf '%s\n' "$@" | sort | tr '\n' ' ' | sed 's/ $//')
if [ "$(basename "$module")" = "EUC-KR%UCS-4BE.so" ]; then
  expected="__mbtowc_euc_euckr __wctomb_euc_euckr _generic_iconv _generic_iconv_close _generic_iconv_open _icv_close _icv_iconv _icv_iconvctl _icv_iconvstr _icv_open _icv_open_attr _lib_version euckr_desc ucs4be_desc"
fi
# The entry points and the engine, in every module.
for symbol in _icv_open _icv_open_attr _icv_iconv _icv_close _icv_iconvstr _icv_iconvctl \
              _lib_version _generic_iconv_open _generic_iconv _generic_iconv_close; do
  case " $expected " in
    *" $symbol "*) ;;
    *) echo "the expected list lacks $symbol"; exit 1 ;;
  esac
done
actual=$(nm -D --defined-only "$module" | awk '{print $3}' | sort | tr '\n' ' ' | sed 's/ $//')
if [ "$actual" != "$expected" ]; then
  echo "exported symbols differ"
  echo "expected: $expected"
  echo "actual:   $actual"
  exit 1
fi
needed=$(readelf -d "$module" | awk '/NEEDED/ {print $NF}' | tr -d '[]' | tr '\n' ' ' | sed 's/ $//')
if [ "$needed" != "libc.so.6" ]; then
  echo "runtime dependencies beyond the C library: $needed"
  exit 1
fi
echo "exports and dependencies as expected"
