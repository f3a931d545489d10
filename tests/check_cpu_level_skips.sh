#!/usr/bin/env bash
# Tests of a kernel at a CPU level this CPU lacks say so instead of passing
# on a lower kernel: with ICV_TEST_CPU_LACKS pretending a level is missing,
# the kernels' tests at that level are skipped with the message, and the
# tests of modules without such a kernel still run.
#
# usage: check_cpu_level_skips.sh HARNESS_TESTS MODULE_TESTS
set -euo pipefail
harness=$1
module_tests=$2
fail() { echo "$*"; exit 1; }

# Counts the lines of $1's output that are exactly $2.
count() { grep -cxF -- "$2" <<<"$1" || true; }

split=Modules/Invariance.EverySplitPointGivesTheSameResult
out=$(ICV_TEST_CPU_LACKS=avx512-vbmi2 "$harness" \
  --gtest_filter="$split/EUC_KR_UCS_4BE:$split/UTF_8_EUC_KR:$split/EUC_KR_UCS_4BE_generic:$split/UCS_4BE_UCS_4BE_generic" 2>&1)
[ "$(count "$out" "skipped: this CPU has no AVX-512")" = 2 ] ||
  fail "the AVX-512 kernels' tests were not skipped with the message: $out"
grep -q "^\[  SKIPPED \] $split/EUC_KR_UCS_4BE " <<<"$out" || fail "EUC-KR%UCS-4BE not skipped: $out"
grep -q "^\[  SKIPPED \] $split/UTF_8_EUC_KR " <<<"$out" || fail "UTF-8%EUC-KR not skipped: $out"
grep -q "^\[       OK \] $split/EUC_KR_UCS_4BE_generic " <<<"$out" || fail "the generic twin did not run: $out"
# (Every pair has a loop with kernels now: a generic twin is the module
# without them.)
grep -q "^\[       OK \] $split/UCS_4BE_UCS_4BE_generic " <<<"$out" ||
  fail "a module without kernels did not run: $out"

# A run forced onto a level the CPU lacks is skipped as a whole.
out=$(ICV_TEST_CPU_LACKS=x86-64-v3 ICV_CPU_LEVEL=x86-64-v3 "$harness" --gtest_filter="$split/*" 2>&1)
grep -qxF "skipped: this CPU has no x86-64-v3" <<<"$out" || fail "the forced run was not skipped: $out"
grep -q "^\[       OK \]" <<<"$out" && fail "a test ran in the skipped run: $out"

# The first module's suite, at the best level and at a forced one.
for lacks in avx512-vbmi2:AVX-512: x86-64-v3:x86-64-v3:x86-64-v3; do
  IFS=: read -r level label forced <<<"$lacks"
  out=$(ICV_TEST_CPU_LACKS=$level ICV_CPU_LEVEL=$forced "$module_tests" \
    --gtest_filter=Unhex.SetsUnescaped 2>&1)
  grep -qxF "skipped: this CPU has no $label" <<<"$out" || fail "module suite not skipped: $out"
  grep -q "^\[       OK \]" <<<"$out" && fail "a test of the skipped suite ran: $out"
done

# Pretending the machine lacks nothing skips nothing it has.
out=$(ICV_TEST_CPU_LACKS=sse2 "$module_tests" --gtest_filter=Unhex.SetsUnescaped 2>&1)
if [ "$(count "$out" "skipped: this CPU has no AVX-512")" != 0 ]; then
  grep -q avx512vbmi2 /proc/cpuinfo && fail "skipped on a CPU with AVX-512 VBMI2: $out"
fi
echo "skips shown"
