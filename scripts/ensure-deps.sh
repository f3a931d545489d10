#!/usr/bin/env bash
# Installs what the build and the tests need, only when it is missing.
set -euo pipefail
packages=(cmake ninja-build g++ clang python3 binutils libgtest-dev libgmock-dev "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

# The codec tests read CPython's own test files (test/cjkencodings); Debian's
# python3 keeps them in a package of their own.
cjk_files='import os, test; assert os.path.isdir(os.path.join(os.path.dirname(test.__file__), "cjkencodings"))'
if ! python3 -c "$cjk_files" 2>/dev/null &&
   dpkg -S "$(readlink -f "$(command -v python3)")" >/dev/null 2>&1; then
  testsuite="libpython$(python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')-testsuite"
  echo "installing: $testsuite"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$testsuite"
fi
