#!/usr/bin/env bash
# Installs the build into a temporary prefix and uses what was installed:
# icvconv on the sample in both directions, the pkg-config file and the
# CMake package.
set -euo pipefail
build=$1
src=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in "lib/iconv/EUC-KR%UCS-4BE.so" "lib/iconv/UCS-4BE%EUC-KR.so" bin/icvconv \
         include/generic_iconv.h share/man/man1/icvconv.1 share/man/man3/icv_korean.3; do
  [ -f "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
"$prefix/bin/icvconv" -f EUC-KR -t UCS-4BE "$src/samples/korean.euckr.txt" | cmp - "$src/tests/fixtures/korean.ucs4be"
"$prefix/bin/icvconv" -f UCS-4BE -t EUC-KR "$src/tests/fixtures/korean.ucs4be" | cmp - "$src/samples/korean.euckr.txt"
# icvconv finds the library beside it, and the library its modules, also
# when the installed tree is moved.
readelf -d "$prefix/bin/icvconv" | grep -Eq 'R(UN)?PATH.*\[\$ORIGIN/\.\./lib\]' ||
  { echo "icvconv has no RPATH \$ORIGIN/../lib"; exit 1; }
moved=$(mktemp -d)
cp -a "$prefix/." "$moved/"
env -u LD_LIBRARY_PATH -u ICV_MODULE_PATH -u ICVCONV_MODULE_PATH \
  "$moved/bin/icvconv" -f euckr -t UCS-4 "$src/samples/korean.euckr.txt" | cmp - "$src/tests/fixtures/korean.ucs4be"
rm -rf "$moved"
pc=$(find "$prefix" -name icv-korean.pc)
moduledir=$(sed -n 's/^moduledir=//p' "$pc" | sed "s|\${prefix}|$prefix|")
[ "$moduledir" = "$prefix/lib/iconv" ] || { echo "moduledir is $moduledir"; exit 1; }
for module in $(sed -n 's/^modules=//p' "$pc"); do
  [ -f "$moduledir/$module" ] || { echo "pkg-config lists $module, which is not installed"; exit 1; }
done
config=$(dirname "$(find "$prefix" -name icv_korean-config.cmake)")
probe=$(mktemp -d)
cat > "$probe/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(probe NONE)
find_package(icv_korean 1.0 REQUIRED)
foreach(target icv_korean::EUC-KR_to_UCS-4BE icv_korean::UCS-4BE_to_EUC-KR)
  get_target_property(location ${target} IMPORTED_LOCATION)
  if(NOT EXISTS "${location}")
    message(FATAL_ERROR "${target} not at ${location}")
  endif()
endforeach()
CMAKE
cmake -S "$probe" -B "$probe/build" -Dicv_korean_DIR="$config" >/dev/null
rm -rf "$probe"
echo "installed tree works"
