#!/usr/bin/env python3
"""Print the two-byte entries of a C library charmap (gzip or plain) as
"BBBB UUUU" lines: the byte pair and its Unicode value.

usage: charmap_pairs.py CHARMAP"""
import gzip
import re
import sys

ENTRY = re.compile(r"^<U([0-9A-Fa-f]{4,8})>\s+/x([0-9a-fA-F]{2})/x([0-9a-fA-F]{2})\s")


def main() -> None:
    path = sys.argv[1]
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rt", encoding="latin-1") as f:
        for line in f:
            m = ENTRY.match(line)
            if m:
                print("%s%s %04X" % (m.group(2).upper(), m.group(3).upper(), int(m.group(1), 16)))


if __name__ == "__main__":
    main()
