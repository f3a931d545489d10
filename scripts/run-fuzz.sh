#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan, UBSan, no recovery) and runs
# each for SECONDS (default 60) from the committed seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash scripts/ensure-deps.sh libclang-rt-14-dev
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DICV_BUILD_TESTS=OFF \
  -DICV_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz --target fuzz_convert fuzz_stream
for target in convert stream; do
  work=$(mktemp -d)
  cp -r fuzz/corpus/$target/. "$work/"
  echo "=== fuzz_$target for $seconds s ==="
  build-fuzz/bin/fuzz_$target -max_total_time="$seconds" -max_len=1024 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/$target-" "$work" 2>&1 | grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|==|SUMMARY|.*check failed)' || true
  status=${PIPESTATUS[0]}
  rm -rf "$work"
  [ "$status" -eq 0 ] || { echo "fuzz_$target found a failure (artifact in build-fuzz/)"; exit 1; }
done
