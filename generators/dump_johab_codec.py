#!/usr/bin/env python3
"""Dump every two-byte position of Python's johab codec that decodes to one
character, as "0xXXXX 0xUUUU" lines.  The dump is the committed source of the
JOHAB symbol and Hanja table (the Hangul part is computed from its bit fields
and only checked against the dump), so the table can be rebuilt without
depending on the codec of whichever Python happens to be installed."""
from codec_dump import dump

if __name__ == "__main__":
    dump("johab", range(0x84, 0x100), range(0x00, 0x100))
