#!/usr/bin/env python3
"""Dump every two-byte position of Python's cp949 codec that decodes to one
character, as "0xXXXX 0xUUUU" lines.  The dump is the committed source of the
CP949 extension table, so the table can be rebuilt without depending on the
codec of whichever Python happens to be installed."""
import sys


def main() -> None:
    out = sys.stdout
    out.write("# source: Python %s codec 'cp949', two-byte positions 0x8141-0xFEFE\n"
              % sys.version.split()[0])
    out.write("# made by: python3 generators/dump_cp949_codec.py > generators/data/cp949_codec.txt\n")
    for lead in range(0x81, 0xFF):
        for trail in range(0x41, 0xFF):
            try:
                text = bytes([lead, trail]).decode("cp949")
            except UnicodeDecodeError:
                continue
            if len(text) == 1:
                out.write("0x%02X%02X 0x%04X\n" % (lead, trail, ord(text)))


if __name__ == "__main__":
    main()
