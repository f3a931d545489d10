#!/usr/bin/env bash
# The transliteration library as installed: it lies beside the modules, a
# moved prefix still finds it there, and a module whose folder has no
# library (or one that is not to be trusted) still converts, with "?" for
# what the target lacks.
#
# usage: check_translit_install.sh BUILD_DIR FIXED_LIBRARY_PATH
set -euo pipefail
build=$1
fixed=$2
name=$(basename "$fixed")
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
cmake --install "$build" --prefix "$top/first" >/dev/null
[ -f "$top/first/lib/iconv/$name" ] || { echo "not installed: lib/iconv/$name"; exit 1; }
mv "$top/first" "$top/moved"
prefix=$top/moved
lib=$prefix/lib/iconv/$name

failures=0
# expect WHAT INPUT OUTPUT STATUS: icvconv -f UTF-8 -t EUC-KR//TRANSLIT.
expect() {
  local got status=0
  got=$(printf '%s' "$2" | env -u LD_LIBRARY_PATH -u ICV_MODULE_PATH -u ICVCONV_MODULE_PATH \
        "$prefix/bin/icvconv" -f UTF-8 -t EUC-KR//TRANSLIT 2>/dev/null | od -An -tx1 | tr -d ' \n') ||
    status=$?
  if [ "$got" != "$3" ] || [ "$status" != "$4" ]; then
    echo "FAIL: $1: output $got status $status, expected $3 status $4"
    failures=$((failures + 1))
  fi
}
cafe=63616665       # "cafe"
caf_=6361663f       # "caf?"
ttom=a4d4a4a8a4c7a4b1 # U+B620 in the four-jamo form

expect "moved prefix, library beside the modules" "café" $cafe 1
expect "moved prefix, a syllable EUC-KR lacks" "똠" $ttom 1

if [ -e "$fixed" ]; then
  echo "the fixed path $fixed exists: the checks without a library beside are skipped"
  exit $failures
fi

chmod g+w "$lib"
expect "library writable by its group: not loaded" "café" $caf_ 1
chmod g-w "$lib"
expect "mode restored" "café" $cafe 1

mkdir -m 0775 "$top/open"
mv "$lib" "$top/open/$name"
chmod g+w "$top/open"
ln -s "$top/open/$name" "$lib"
expect "a link to a library in a folder its group can write: not loaded" "café" $caf_ 1
rm "$lib"
mv "$top/open/$name" "$lib"

if [ "$(id -u)" = 0 ] && id nobody >/dev/null 2>&1; then
  chown nobody "$lib"
  expect "library owned by another user: not loaded" "café" $caf_ 1
  chown 0 "$lib"
fi

rm "$lib"
expect "no library: the replacement" "café" $caf_ 1
expect "no library, plain text" "cafe" $cafe 0

if [ $failures -ne 0 ]; then
  exit 1
fi
echo "installed transliteration library: found when moved, refused when not trusted, absent without harm"
