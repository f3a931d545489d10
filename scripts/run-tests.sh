#!/usr/bin/env bash
# Builds with g++ and with clang and runs every test with each; then the
# whole suite built with ASan and UBSan, the thread test built with TSan,
# and the fuzz targets for a shared, bounded time.  Every stage runs even
# after a failure; the last line counts what passed and what failed, and
# the status is 1 if anything failed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/ensure-deps.sh valgrind libclang-rt-14-dev locales
jobs=$(nproc)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
passed=0 failed=0 skipped=0

# Line tables only in the debug information of clang's builds: what a
# sanitizer's report or valgrind prints, for less compile time.
build() { # dir, C compiler, C++ compiler, extra CMake arguments...
  local dir=$1 cc=$2 cxx=$3
  shift 3
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DICV_LINE_TABLES_ONLY=ON \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" "$@" >/dev/null
}

# The wall time of each step, printed at the end.
times=()
started=$SECONDS
step_done() { # name
  times+=("$1 $((SECONDS - started)) s")
  started=$SECONDS
}

# A stage that did not build counts as one failure.
build_failed() {
  echo "build failed: $1"
  failed=$((failed + 1))
}

# Runs ctest in a build folder and adds its counts.
run_ctest() { # dir, environment assignments..., [-- ctest arguments...]
  local dir=$1 log="$logs/ctest.log" vars=()
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    vars+=("$1")
    shift
  done
  [ $# -gt 0 ] && shift
  env "${vars[@]}" ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@" 2>&1 | tee "$log" || true
  local total ok skip
  total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)
  ok=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed' "$log" || true)
  skip=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*Skipped' "$log" || true)
  if [ -z "$total" ]; then
    echo "ctest in $dir reported no count"
    failed=$((failed + 1))
    return
  fi
  passed=$((passed + ok)) skipped=$((skipped + skip))
  failed=$((failed + total - ok - skip))
}

# g++ builds the module as it is shipped (Release), clang with debug
# information.  The runs at the lower CPU levels (label cpu_level) are left
# to g++ and to the ASan build: clang's plain build would run the same
# kernels from the same compiler with fewer checks.  g++'s harnesses walk
# every module; clang's and ASan's one module for each unit of code (a
# loop, a half) they bring (ICV_HARNESS_ONCE_PER_CODE): what those builds
# check is the code, and the tables are the same in every build.
reference=""
for cxx in g++ clang++; do
  cc=gcc type=Release only=() once=()
  [ "$cxx" = clang++ ] && cc=clang type=RelWithDebInfo only=(-LE cpu_level) once=(ICV_HARNESS_ONCE_PER_CODE=1)
  echo "=== $cxx ($type) ==="
  if build build-$cc $cc $cxx -DCMAKE_BUILD_TYPE=$type && cmake --build build-$cc; then
    step_done "$cxx build"
    [ "$cxx" = clang++ ] && reference=$PWD/build-clang
    run_ctest build-$cc "${once[@]}" -- "${only[@]}"
    step_done "$cxx ctest"
  else
    build_failed "$cxx"
  fi
done

# The ASan build compares its modules with clang's plain build of them on
# the generic loop (ICV_REFERENCE_BUILD): ASan checks the modules under
# test, the generic loop among them, and not the references again.
echo "=== ASan + UBSan ==="
if build build-asan clang clang++ -DICV_SANITIZE=ON -DICV_REFERENCE_BUILD="$reference" &&
  cmake --build build-asan; then
  step_done "ASan build"
  # Of the lower CPU levels ASan takes x86-64-v3, the level most machines
  # run; the SSE2 kernels go through g++'s runs, guard pages included.
  run_ctest build-asan ASAN_OPTIONS=detect_leaks=1 ICV_HARNESS_ONCE_PER_CODE=1 -- -E 'harness_at_cpu_level_sse2'
  step_done "ASan ctest"
else
  build_failed "ASan + UBSan"
fi

echo "=== TSan ==="
if build build-tsan clang clang++ -DICV_TSAN=ON && cmake --build build-tsan --target threads_tests; then
  tsan_log="$logs/tsan.log"
  TSAN_OPTIONS=halt_on_error=1 build-tsan/bin/threads_tests 2>&1 | tee "$tsan_log" || true
  ok=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' "$tsan_log")
  bad=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) test.*/\1/p' "$tsan_log")
  skip=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) test.*/\1/p' "$tsan_log")
  if [ -z "$ok" ] && [ -z "$bad" ]; then
    echo "threads_tests under TSan ended without a count"
    failed=$((failed + 1))
  fi
  passed=$((passed + ${ok:-0})) failed=$((failed + ${bad:-0})) skipped=$((skipped + ${skip:-0}))
  step_done "TSan"
else
  build_failed "TSan"
fi

# One fuzz budget for all targets: $ICV_FUZZ_SECONDS in all (default 180);
# each target is one test.
fuzz_log="$logs/fuzz.log"
bash scripts/run-fuzz.sh 2>&1 | tee "$fuzz_log" || true
fuzz_ok=$(grep -c '^fuzz_[a-z0-9_]*: passed$' "$fuzz_log" || true)
fuzz_bad=$(grep -c '^fuzz_[a-z0-9_]*: failed' "$fuzz_log" || true)
if [ "$fuzz_ok" -eq 0 ] && [ "$fuzz_bad" -eq 0 ]; then
  echo "the fuzz targets did not run"
  fuzz_bad=1
fi
passed=$((passed + fuzz_ok)) failed=$((failed + fuzz_bad))
step_done "fuzz builds and runs"

echo "=== wall time ==="
printf '%s\n' "${times[@]}"

echo "all stages: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
