#!/usr/bin/env bash
# Builds the benchmarks in release mode and measures every module, at every
# CPU level this machine has, against the C library's iconv, ICU and
# encoding_rs in one process, pinned to one CPU (ICV_BENCH_CPU, by default
# the last); then counts instructions per input byte with callgrind and
# times icvconv against the iconv program on 1 GiB.  Arguments go to
# bench_convert (--quick, --mib N, --reps N, --only TEXT, --level NAME,
# --also NAME=DIR, --library NAME=DIR); with --quick only bench_convert
# runs.  Its output is kept in build-bench/bench.txt.  docs/performance.md
# says what the rows are.
set -euo pipefail
cd "$(dirname "$0")/.."
# encoding_rs comes from the distribution's crates, built offline; a cargo
# of rustup's will do as well as the distribution's.
rust=(librust-encoding-rs-dev)
command -v cargo >/dev/null || rust+=(cargo)
bash scripts/ensure-deps.sh libicu-dev valgrind time libc-bin util-linux "${rust[@]}"
# CPython's EUC-KR test text; Debian's python keeps it in a package of its own.
has_cjk_tests() {
  python3 -c 'import os, sys, test
sys.exit(not os.path.isfile(os.path.join(os.path.dirname(test.__file__), "cjkencodings", "euc_kr.txt")))' 2>/dev/null
}
if ! has_cjk_tests && [ "$(command -v python3)" = /usr/bin/python3 ]; then
  bash scripts/ensure-deps.sh "libpython3.$(python3 -c 'import sys; print(sys.version_info[1])')-testsuite"
fi
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DICV_BUILD_TESTS=OFF -DICV_BUILD_BENCH=ON >/dev/null
cmake --build build-bench
cpu=${ICV_BENCH_CPU:-$(($(nproc) - 1))}
status=0
taskset -c "$cpu" build-bench/bin/bench_convert build-bench/corpora "$@" | tee build-bench/bench.txt || status=$?
for a in "$@"; do
  [ "$a" != --quick ] || exit "$status"
done

# valgrind runs no AVX-512 code, so the count is of the x86-64-v3 loop.
echo
echo "instructions per input byte inside _icv_iconv (callgrind, x86-64-v3 loop):"
for corpus in mixed hangul asciiheavy ascii cpython gettext; do
  file=build-bench/corpora/$corpus.euckr
  [ -f "$file" ] || continue
  ICV_CPU_LEVEL=x86-64-v3 valgrind --tool=callgrind --callgrind-out-file=build-bench/callgrind.$corpus \
    --collect-atstart=no --toggle-collect=_icv_iconv \
    build-bench/bin/icvconv -f EUC-KR -t UCS-4BE "$file" >/dev/null 2>build-bench/callgrind.$corpus.log
  ir=$(awk '/^(summary|totals):/ {print $2; exit}' build-bench/callgrind.$corpus)
  awk -v c="$corpus" -v ir="$ir" -v n="$(stat -c %s "$file")" 'BEGIN {printf "  %-8s %.2f\n", c, ir / n}'
done

echo
echo "1 GiB of mixed text, icvconv against the iconv program:"
big=build-bench/big.euckr
[ -f "$big" ] || for _ in $(seq 64); do cat build-bench/corpora/mixed.euckr; done > "$big"
/usr/bin/time -f "  icvconv: %e s, peak %M KiB" build-bench/bin/icvconv -f EUC-KR -t UCS-4BE "$big" >/dev/null
/usr/bin/time -f "  iconv:   %e s, peak %M KiB" iconv -f EUC-KR -t UCS-4BE "$big" >/dev/null

echo
echo "icvconv on damaged input: 16 MiB of 80 41 (8 Mi illegal sequences) against"
echo "the 16 MiB mixed corpus, output to /dev/null:"
damaged=build-bench/damaged.euckr
[ -f "$damaged" ] || python3 -c 'import sys; sys.stdout.buffer.write(b"\x80\x41" * (8 << 20))' > "$damaged"
timed() { # label, input, icvconv arguments...
  local label=$1 input=$2
  shift 2
  /usr/bin/time -o build-bench/time.txt -f "%e" \
    build-bench/bin/icvconv -f EUC-KR -t UCS-4BE "$@" "$input" >/dev/null 2>&1 || true
  printf '  %-24s %s s\n' "$label" "$(tail -n 1 build-bench/time.txt)"
}
timed "clean" build-bench/corpora/mixed.euckr
timed "clean, --check" build-bench/corpora/mixed.euckr --check
for policy in subst hex drop; do
  timed "damaged, --illegal=$policy" "$damaged" --illegal=$policy
done
timed "damaged, --check" "$damaged" --check
exit "$status"
