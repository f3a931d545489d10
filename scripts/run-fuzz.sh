#!/usr/bin/env bash
# Builds the libFuzzer targets (clang; ASan and UBSan without recovery, and
# MemorySanitizer for the plain-C target) and runs them from the committed
# seed corpora.  One budget of TOTAL seconds is shared equally among the
# targets: the argument, else $ICV_FUZZ_SECONDS, else 180.
#
#   bash scripts/run-fuzz.sh 9000   # the five targets for 30 minutes each
set -euo pipefail
cd "$(dirname "$0")/.."
total=${1:-${ICV_FUZZ_SECONDS:-180}}
bash scripts/ensure-deps.sh libclang-rt-14-dev
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DICV_LINE_TABLES_ONLY=ON \
  -DICV_BUILD_TESTS=OFF \
  -DICV_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz --target fuzz_convert fuzz_stream fuzz_modules fuzz_chain
cmake -S . -B build-fuzz-msan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DICV_LINE_TABLES_ONLY=ON \
  -DICV_BUILD_TESTS=OFF \
  -DICV_FUZZ_MSAN=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz-msan --target fuzz_msan
# target, build folder, seed corpus
runs=("convert build-fuzz convert" "stream build-fuzz stream" "msan build-fuzz-msan convert"
  "modules build-fuzz modules" "chain build-fuzz chain")
seconds=$((total / ${#runs[@]}))
[ "$seconds" -ge 1 ] || seconds=1
# The targets run side by side, as many at once as there are cores, each
# for its share of the budget: the same fuzzing per target, in less time.
slots=$(nproc)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
fuzz_one() { # target, build folder, seed corpus; prints its summary, then its status
  local work status=0
  work=$(mktemp -d)
  cp -r fuzz/corpus/$3/. "$work/"
  echo "=== fuzz_$1 for $seconds s ==="
  "$2/bin/fuzz_$1" -max_total_time="$seconds" -timeout=30 -max_len=1024 -print_final_stats=1 \
    -artifact_prefix="$2/$1-" "$work" > "$2/fuzz_$1.log" 2>&1 || status=$?
  grep -E 'DONE|stat::number_of_executed_units|ERROR|SUMMARY|check failed' "$2/fuzz_$1.log" || true
  rm -rf "$work"
  if [ "$status" -eq 0 ]; then
    echo "fuzz_$1: passed"
  else
    echo "fuzz_$1: failed (log and artifact in $2/)"
  fi
}
n=0
for run in "${runs[@]}"; do
  # shellcheck disable=SC2086
  fuzz_one $run > "$logs/$n" &
  n=$((n + 1))
  if [ $((n % slots)) -eq 0 ]; then
    wait
  fi
done
wait
failures=0
for i in $(seq 0 $((n - 1))); do
  cat "$logs/$i"
  if grep -q '^fuzz_[a-z0-9_]*: failed' "$logs/$i"; then
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ]
