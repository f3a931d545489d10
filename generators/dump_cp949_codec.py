#!/usr/bin/env python3
"""Dump every two-byte position of Python's cp949 codec that decodes to one
character, as "0xXXXX 0xUUUU" lines.  The dump is the committed source of the
CP949 extension table, so the table can be rebuilt without depending on the
codec of whichever Python happens to be installed."""
from codec_dump import dump

if __name__ == "__main__":
    dump("cp949", range(0x81, 0xFF), range(0x41, 0xFF))
