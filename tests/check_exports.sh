#!/usr/bin/env bash
# The module exports exactly its entry points, unmangled, and needs nothing
# beyond the C library at run time.
set -euo pipefail
module=$1
expected="__mbtowc_euc_euckr __wctomb_euc_euckr _generic_iconv _generic_iconv_close _generic_iconv_open _icv_close _icv_iconv _icv_iconvctl _icv_iconvstr _icv_open _icv_open_attr _lib_version euckr_desc ucs4be_desc"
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
