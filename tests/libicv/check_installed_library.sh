#!/usr/bin/env bash
# Installs the build into a temporary prefix, moves the installed tree
# elsewhere, and uses the library from there as a C program would: built
# with what pkg-config reads from the installed icv.pc, and with the CMake
# package's icv::icv; the plain-C test runs with the modules the library
# finds beside itself.
set -euo pipefail
build=$1
src=$2
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
cmake --install "$build" --prefix "$top/installed" >/dev/null
mv "$top/installed" "$top/moved"
prefix=$top/moved
for f in lib/libicv.so.1 lib/libicv.so include/icv.h include/icv_flags.h lib/pkgconfig/icv.pc \
         lib/cmake/icv/icv-config.cmake lib/iconv/EUC-KR.aliases "lib/iconv/EUC-KR%UCS-4BE.so"; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done

export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
unset ICV_MODULE_PATH
moduledir=$(pkg-config --variable=moduledir icv)
[ "$(realpath "$moduledir")" = "$prefix/lib/iconv" ] || { echo "moduledir is $moduledir"; exit 1; }
libs=$(pkg-config --libs icv)
case " $libs " in *" -licv "*) ;; *) echo "Libs lack -licv: $libs"; exit 1 ;; esac
cc -std=c11 -Wall -Werror $(pkg-config --cflags icv) -o "$top/c_test" "$src/tests/libicv/test_icv_c.c" \
  $libs -Wl,-rpath,"$(pkg-config --variable=libdir icv)"
out=$("$top/c_test")
echo "$out"
if [ -e "$prefix/lib/iconv/EUC-KR%EUC-KR.so" ]; then
  grep -q "EUC-KR checked by its own module" <<<"$out" || { echo "the identity was not tried"; exit 1; }
fi

mkdir "$top/probe"
cp "$src/tests/libicv/test_icv_c.c" "$top/probe/"
cat > "$top/probe/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(probe C)
find_package(icv 1 REQUIRED)
if(NOT IS_DIRECTORY "${ICV_MODULE_DIR}")
  message(FATAL_ERROR "ICV_MODULE_DIR is ${ICV_MODULE_DIR}")
endif()
add_executable(probe test_icv_c.c)
target_link_libraries(probe PRIVATE icv::icv)
CMAKE
cmake -S "$top/probe" -B "$top/probe/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$top/probe/build" >/dev/null
"$top/probe/build/probe" >/dev/null
echo "the installed library works from its pkg-config file and its CMake package"
