#!/usr/bin/env bash
# Adding an encoding is its folder, its row of the registry and its fixture
# file: copies the source tree to a scratch folder, adds the toy encoding
# X-TOY of this folder so, configures and builds what concerns it (its
# modules, their alias file, fixtures and corpus) and checks that its
# modules convert.
#
# usage: check_toy_encoding.sh SOURCE_DIR C_COMPILER CXX_COMPILER
set -euo pipefail
src=$(realpath "$1")
cc=$2
cxx=$3
toy=$src/tests/toy_encoding
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
tree=$scratch/tree
build=$scratch/build
mkdir "$tree"
tar -C "$src" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$tree" -xf -

# The three additions.
cp -r "$toy/X-TOY" "$tree/encodings/X-TOY"
cat "$toy/row.tsv" >> "$tree/encodings/registry.tsv"
cp "$toy/fixture.py" "$tree/tests/fixtures/X-TOY.py"

configure() {
  cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" >"$scratch/configure.log" 2>&1 ||
    { cat "$scratch/configure.log"; exit 1; }
}
configure
data=tests/module_data
ninja -C "$build" -j 4 icv_module_X-TOY_to_UCS-4BE icv_module_UCS-4BE_to_X-TOY \
  "$data/X-TOY_to_UCS-4BE.fixtures" "$data/UCS-4BE_to_X-TOY.fixtures" "$data/X-TOY.part.corpus" \
  >"$scratch/build.log" 2>&1 || { tail -50 "$scratch/build.log"; exit 1; }
python3 "$toy/check_toy_modules.py" "$build" "$src"
