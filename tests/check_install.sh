#!/usr/bin/env bash
# Installs the build into a temporary prefix and uses what was installed:
# icvconv on the sample, the pkg-config file and the CMake package.
set -euo pipefail
build=$1
src=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in lib/iconv/EUC-KR%UCS-4BE.so bin/icvconv include/generic_iconv.h \
         share/man/man1/icvconv.1 share/man/man3/euckr_ucs4be.3; do
  [ -f "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
"$prefix/bin/icvconv" -f EUC-KR -t UCS-4BE "$src/samples/korean.euckr.txt" | cmp - "$src/tests/fixtures/korean.ucs4be"
pc=$(find "$prefix" -name euckr-ucs4be.pc)
moduledir=$(sed -n 's/^moduledir=//p' "$pc" | sed "s|\${prefix}|$prefix|")
[ "$moduledir" = "$prefix/lib/iconv" ] || { echo "moduledir is $moduledir"; exit 1; }
config=$(dirname "$(find "$prefix" -name euckr_ucs4be-config.cmake)")
probe=$(mktemp -d)
cat > "$probe/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(probe NONE)
find_package(euckr_ucs4be 1.0 REQUIRED)
get_target_property(location euckr_ucs4be::module IMPORTED_LOCATION)
if(NOT EXISTS "${location}")
  message(FATAL_ERROR "module not at ${location}")
endif()
CMAKE
cmake -S "$probe" -B "$probe/build" -Deuckr_ucs4be_DIR="$config" >/dev/null
rm -rf "$probe"
echo "installed tree works"
