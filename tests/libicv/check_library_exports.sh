#!/usr/bin/env bash
# The library exports its interface and nothing else, under its version
# node, has its SONAME, and needs nothing beyond the C library.
set -euo pipefail
lib=$1
expected="icv icv_canonical_name icv_close icv_ctl icv_get_flags icv_get_module_dir icv_last_error icv_list_conversions icv_list_encodings icv_module_handle icv_module_symbol icv_open icv_open_module icv_set_flags icv_set_module_dir"
actual=$(nm -D --defined-only "$lib" | awk '$2 != "A" {print $3}' | sed 's/@@ICV_1$//' | sort | tr '\n' ' ' | sed 's/ $//')
[ "$actual" = "$expected" ] || { printf 'exports differ\nexpected: %s\nactual:   %s\n' "$expected" "$actual"; exit 1; }
unversioned=$(nm -D --defined-only "$lib" | awk '$2 != "A" && $3 !~ /@@ICV_1$/ {print $3}')
[ -z "$unversioned" ] || { echo "outside the version node: $unversioned"; exit 1; }
soname=$(readelf -d "$lib" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
[ "$soname" = "libicv.so.1" ] || { echo "SONAME is $soname"; exit 1; }
needed=$(readelf -d "$lib" | awk '/NEEDED/ {print $NF}' | tr -d '[]' | tr '\n' ' ' | sed 's/ $//')
[ "$needed" = "libc.so.6" ] || { echo "needs more than the C library: $needed"; exit 1; }
echo "libicv exports its interface only and needs only the C library"
