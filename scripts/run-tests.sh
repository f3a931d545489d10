#!/usr/bin/env bash
# Builds with g++ and with clang and runs every test with each.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/ensure-deps.sh
for cxx in g++ clang++; do
  cc=gcc; [ "$cxx" = clang++ ] && cc=clang
  dir=build-$cc
  echo "=== $cxx ==="
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=$cc -DCMAKE_CXX_COMPILER=$cxx >/dev/null
  cmake --build "$dir"
  ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
done
