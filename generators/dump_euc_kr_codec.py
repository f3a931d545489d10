#!/usr/bin/env python3
"""Dump every two-byte position of Python's euc_kr codec that decodes to one
character, as "0xXXXX 0xUUUU" lines.  The dump is the committed source of the
forward table, so the table can be rebuilt without depending on the codec of
whichever Python happens to be installed."""
from codec_dump import dump

if __name__ == "__main__":
    dump("euc_kr", range(0xA1, 0xFF), range(0xA1, 0xFF))
