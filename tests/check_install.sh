#!/usr/bin/env bash
# Installs the build into a temporary prefix and uses what was installed:
# icvconv on the sample in both directions, the files and modules the
# package icv names (pkg-config's icv.pc, the CMake package's imported
# targets), and the manual pages.
set -euo pipefail
build=$1
src=$2
prefix=$(mktemp -d)
probe=$(mktemp -d)
trap 'rm -rf "$prefix" "$probe"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in "lib/iconv/EUC-KR%UCS-4BE.so" "lib/iconv/UCS-4BE%EUC-KR.so" bin/icvconv \
         "lib/iconv/compose/EUC-KR%UCS-4BE.so" "lib/iconv/compose/ISO-2022-KR%UTF-8.so" \
         include/generic_iconv.h include/icv.h share/man/man1/icvconv.1 \
         share/man/man3/icv.3 share/man/man3/icv_korean.3 \
         share/bash-completion/completions/icvconv; do
  [ -f "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
# The installed completion asks the installed icvconv for the names.
bash -c 'source "$1"; COMP_WORDS=("$2" -f EU); COMP_CWORD=2; _icvconv
         [[ " ${COMPREPLY[*]} " == *" EUC-KR "* ]]' _ \
  "$prefix/share/bash-completion/completions/icvconv" "$prefix/bin/icvconv" ||
  { echo "the installed completion does not offer EUC-KR after -f EU"; exit 1; }
for old in lib/pkgconfig/icv-korean.pc lib/cmake/icv_korean; do
  [ ! -e "$prefix/$old" ] || { echo "still installed: $old"; exit 1; }
done
"$prefix/bin/icvconv" -f EUC-KR -t UCS-4BE "$src/samples/korean.euckr.txt" | cmp - "$src/tests/fixtures/korean.ucs4be"
"$prefix/bin/icvconv" -f UCS-4BE -t EUC-KR "$src/tests/fixtures/korean.ucs4be" | cmp - "$src/samples/korean.euckr.txt"
# The eight-byte form of U+B620 read back through the installed twins.
printf '\244\324\244\250\244\307\244\261' | "$prefix/bin/icvconv" --compose -f EUC-KR -t UTF-8 |
  cmp - <(printf '\353\230\240') || { echo "the installed twins do not compose"; exit 1; }
# icvconv finds the library beside it, and the library its modules, also
# when the installed tree is moved.
readelf -d "$prefix/bin/icvconv" | grep -Eq 'R(UN)?PATH.*\[\$ORIGIN/\.\./lib\]' ||
  { echo "icvconv has no RPATH \$ORIGIN/../lib"; exit 1; }
moved=$(mktemp -d)
cp -a "$prefix/." "$moved/"
env -u LD_LIBRARY_PATH -u ICV_MODULE_PATH -u ICVCONV_MODULE_PATH \
  "$moved/bin/icvconv" -f euckr -t UCS-4 "$src/samples/korean.euckr.txt" | cmp - "$src/tests/fixtures/korean.ucs4be"
rm -rf "$moved"

export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
moduledir=$(pkg-config --variable=moduledir icv)
[ "$(realpath "$moduledir")" = "$(realpath "$prefix/lib/iconv")" ] || { echo "moduledir is $moduledir"; exit 1; }
modules=$(pkg-config --variable=modules icv)
[ -n "$modules" ] || { echo "icv.pc lists no modules"; exit 1; }
for module in $modules; do
  [ -f "$moduledir/$module" ] || { echo "pkg-config lists $module, which is not installed"; exit 1; }
done
for module in "$moduledir"/*%*.so; do
  case " $modules " in *" $(basename "$module") "*) ;; *) echo "icv.pc lacks $(basename "$module")"; exit 1 ;; esac
done

cat > "$probe/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(probe NONE)
find_package(icv 1.0 REQUIRED)
if(NOT TARGET icv::icv)
  message(FATAL_ERROR "the package lacks icv::icv")
endif()
list(LENGTH ICV_MODULES count)
if(count LESS 2)
  message(FATAL_ERROR "the package lists the modules ${ICV_MODULES}")
endif()
foreach(pair IN LISTS ICV_MODULES)
  string(REPLACE "%" "_to_" id "${pair}")
  get_target_property(location icv::${id} IMPORTED_LOCATION)
  if(NOT EXISTS "${location}" OR NOT location STREQUAL "${ICV_MODULE_DIR}/${pair}.so")
    message(FATAL_ERROR "icv::${id} not at ${location}")
  endif()
endforeach()
CMAKE
cmake -S "$probe" -B "$probe/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
echo "installed tree works"
