#!/usr/bin/env bash
# Installs what the build and the tests need, only when it is missing.
set -euo pipefail
packages=(cmake ninja-build g++ clang python3 binutils pkg-config libgtest-dev libgmock-dev "$@")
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

# CPython's codec test files (test/cjkencodings, found through `import test`),
# which the tests read: Debian ships them apart from its python3.
if ! python3 -c 'import os, test, sys; sys.exit(not os.path.isdir(os.path.join(os.path.dirname(test.__file__), "cjkencodings")))' 2>/dev/null; then
  exe=$(python3 -c 'import os, sys; print(os.path.realpath(sys.executable))')
  version=$(python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')
  if dpkg-query -S "$exe" >/dev/null 2>&1; then
    echo "installing: libpython$version-testsuite"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "libpython$version-testsuite"
  else
    echo "warning: $exe is not Debian's python3 and has no test/cjkencodings" >&2
  fi
fi
