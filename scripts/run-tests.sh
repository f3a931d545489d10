#!/usr/bin/env bash
# Builds with g++ and with clang and runs every test with each; then the
# whole suite built with ASan and UBSan, the thread test built with TSan,
# and the fuzz targets for a shared, bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/ensure-deps.sh valgrind libclang-rt-14-dev locales
jobs=$(nproc)

build() { # dir, C compiler, C++ compiler, extra CMake arguments...
  local dir=$1 cc=$2 cxx=$3
  shift 3
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" "$@" >/dev/null
}

# g++ builds the module as it is shipped (Release), clang with debug
# information.
for cxx in g++ clang++; do
  cc=gcc type=Release
  [ "$cxx" = clang++ ] && cc=clang type=RelWithDebInfo
  echo "=== $cxx ($type) ==="
  build build-$cc $cc $cxx -DCMAKE_BUILD_TYPE=$type
  cmake --build build-$cc
  ctest --test-dir build-$cc --output-on-failure -j "$jobs"
done

echo "=== ASan + UBSan ==="
build build-asan clang clang++ -DICV_SANITIZE=ON
cmake --build build-asan
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "=== TSan ==="
build build-tsan clang clang++ -DICV_TSAN=ON
cmake --build build-tsan --target threads_tests
TSAN_OPTIONS=halt_on_error=1 build-tsan/bin/threads_tests

# One fuzz budget for all targets: $ICV_FUZZ_SECONDS in all (default 180).
bash scripts/run-fuzz.sh
