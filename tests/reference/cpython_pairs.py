#!/usr/bin/env python3
"""usage: cpython_pairs.py CODEC

Print how one of CPython's two-byte codecs reads every two bytes that begin
with a high byte: "LLTT UUUU" when the two bytes decode to exactly one
character, "LLTT -" when they do not.  Run at test time, so a table is
judged by the codec itself, not by a copy of it."""
import sys


def main() -> None:
    codec = sys.argv[1]
    lines = []
    for lead in range(0x80, 0x100):
        for trail in range(0x100):
            try:
                text = bytes([lead, trail]).decode(codec)
            except UnicodeDecodeError:
                text = ""
            if len(text) == 1:
                lines.append("%02X%02X %04X" % (lead, trail, ord(text)))
            else:
                lines.append("%02X%02X -" % (lead, trail))
    sys.stdout.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
