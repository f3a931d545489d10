#!/usr/bin/env bash
# In a set-group-ID program the module folder is always the installed one:
# neither $ICV_MODULE_PATH nor icv_set_module_dir moves it.  Needs root (to
# give a copy of the program another group) and a file system without
# nosuid; skipped otherwise.
set -euo pipefail
prog=$1
eperm=$(python3 -c 'import errno; print(errno.EPERM)')
default=$(env -u ICV_MODULE_PATH "$prog" | head -1)
plain=$(ICV_MODULE_PATH=/from/the/variable "$prog")
expected=$(printf '/from/the/variable\n0 0 /chosen/by/the/program')
[ "$plain" = "$expected" ] || { echo "unprivileged program: $plain"; exit 1; }

[ "$(id -u)" -eq 0 ] || { echo "not root: cannot make a set-group-ID copy"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
if findmnt -no OPTIONS -T "$dir" 2>/dev/null | grep -qw nosuid; then
  echo "$dir is on a nosuid file system"
  exit 77
fi
cp "$prog" "$dir/prog"
chgrp nogroup "$dir/prog"
chmod g+s "$dir/prog"
secure=$(ICV_MODULE_PATH=/from/the/variable "$dir/prog")
expected=$(printf '%s\n-1 %s %s' "$default" "$eperm" "$default")
[ "$secure" = "$expected" ] || { echo "set-group-ID program: $secure (expected $expected)"; exit 1; }
echo "the module folder stays the installed one in a set-group-ID program"
