#!/usr/bin/env python3
"""Dump every two-byte position of Python's johab codec that decodes to one
character, as "0xXXXX 0xUUUU" lines.  The dump is the committed source of the
JOHAB symbol and Hanja table (the Hangul part is computed from its bit fields
and only checked against the dump), so the table can be rebuilt without
depending on the codec of whichever Python happens to be installed."""
import sys


def main() -> None:
    out = sys.stdout
    out.write("# source: Python %s codec 'johab', two-byte positions 0x8400-0xFFFF\n"
              % sys.version.split()[0])
    out.write("# made by: python3 generators/dump_johab_codec.py > generators/data/johab_codec.txt\n")
    for lead in range(0x84, 0x100):
        for trail in range(0x00, 0x100):
            try:
                text = bytes([lead, trail]).decode("johab")
            except UnicodeDecodeError:
                continue
            if len(text) == 1:
                out.write("0x%02X%02X 0x%04X\n" % (lead, trail, ord(text)))


if __name__ == "__main__":
    main()
