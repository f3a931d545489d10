#!/usr/bin/env bash
# Builds the module and icvconv, converts the bundled EUC-KR sample to
# UCS-4BE and shows the result.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/ensure-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DICV_BUILD_TESTS=OFF >/dev/null
cmake --build build --target icvconv icv_module_EUC-KR_to_UCS-4BE
out=build/korean.ucs4be
build/bin/icvconv -f EUC-KR -t UCS-4BE -o "$out" samples/korean.euckr.txt
echo "converted samples/korean.euckr.txt ($(stat -c %s samples/korean.euckr.txt) bytes) to $out ($(stat -c %s "$out") bytes)"
echo "first 32 bytes of the UCS-4BE output:"
od -An -tx1 -N32 "$out"
echo "the output read back as text:"
python3 -c 'import sys; sys.stdout.write(open(sys.argv[1], "rb").read().decode("utf-32-be"))' "$out"
