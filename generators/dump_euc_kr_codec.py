#!/usr/bin/env python3
"""Dump every two-byte position of Python's euc_kr codec that decodes to one
character, as "0xXXXX 0xUUUU" lines.  The dump is the committed source of the
forward table, so the table can be rebuilt without depending on the codec of
whichever Python happens to be installed."""
import sys


def main() -> None:
    out = sys.stdout
    out.write("# source: Python %s codec 'euc_kr', two-byte positions 0xA1A1-0xFEFE\n"
              % sys.version.split()[0])
    out.write("# made by: python3 generators/dump_euc_kr_codec.py > generators/data/euc_kr_codec.txt\n")
    for lead in range(0xA1, 0xFF):
        for trail in range(0xA1, 0xFF):
            try:
                text = bytes([lead, trail]).decode("euc_kr")
            except UnicodeDecodeError:
                continue
            if len(text) == 1:
                out.write("0x%02X%02X 0x%04X\n" % (lead, trail, ord(text)))


if __name__ == "__main__":
    main()
