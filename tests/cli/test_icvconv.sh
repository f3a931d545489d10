#!/usr/bin/env bash
# icvconv end to end: output, messages and exit status.
set -uo pipefail
icvconv=$1
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# name | input (printf format) | arguments | expected status | expected stderr (grep -E) | expected output (od -An -tx1, spaces squeezed)
while IFS='|' read -r name input args status message output; do
  [ -z "$name" ] && continue
  printf "$input" > "$tmp/in"
  (cd "$tmp" && eval "\"$icvconv\" $args") > "$tmp/out" 2> "$tmp/err"
  got=$?
  got_out=$(od -An -tx1 "$tmp/out" | tr -s ' \n' ' ' | sed 's/^ //;s/ $//')
  if [ -z "$message" ]; then msg_ok=$([ -s "$tmp/err" ] && echo no || echo yes)
  else msg_ok=$(grep -qE -- "$message" "$tmp/err" && echo yes || echo no); fi
  if [ "$got" != "$status" ] || [ "$msg_ok" != yes ] || [ "$got_out" != "$output" ]; then
    echo "FAIL $name: status $got, stderr: $(cat "$tmp/err"), output: $got_out"
    failures=$((failures + 1))
  fi
done <<'CASES'
converts a file|A\xb0\xa1|-f EUC-KR -t UCS-4BE in|0||00 00 00 41 00 00 ac 00
reads standard input|A|-f EUC-KR -t UCS-4BE < in|0||00 00 00 41
dash is standard input|A|-f EUC-KR -t UCS-4BE - < in|0||00 00 00 41
illegal input names the byte|AB\xb0\x41C|-f EUC-KR -t UCS-4BE in|1|in \(byte 2\): illegal input sequence|00 00 00 41 00 00 00 42
truncated at the end|A\xb0|-f EUC-KR -t UCS-4BE in|1|in \(byte 1\): incomplete character at end of input|00 00 00 41
unknown pair|A|-f EUC-KR -t UTF-7 in|2|no module converts EUC-KR to UTF-7|
name reaching outside the folder|A|-f ../x -t UCS-4BE in|2|not a valid encoding name|
missing file|A|-f EUC-KR -t UCS-4BE nosuchfile|2|nosuchfile: No such file|
unknown option|A|--bogus|2|unknown option --bogus|
CASES

printf 'A' > "$tmp/in"
"$icvconv" -f EUC-KR -t UCS-4BE -o "$tmp/o" "$tmp/in" && [ "$(od -An -tx1 "$tmp/o" | tr -d ' \n')" = 00000041 ] \
  || { echo "FAIL -o FILE"; failures=$((failures + 1)); }

"$icvconv" -f EUC-KR -t UCS-4BE "$src/samples/korean.euckr.txt" | cmp -s - "$src/tests/fixtures/korean.ucs4be" \
  || { echo "FAIL sample"; failures=$((failures + 1)); }

[ $failures -eq 0 ] && echo "all icvconv cases pass"
exit $failures
