#!/usr/bin/env python3
"""Generate encodings/JOHAB/johab_tbl.h from generators/data/johab_codec.txt.

JOHAB puts Hangul in the lead bytes 0x84-0xD3, where the code computes each
character from its bit fields, and the symbols and Hanja of KS X 1001 in the
lead bytes 0xD9-0xDE and 0xE0-0xF9, which come from the dump.  Both
directions of that table are written from the same run.

usage: python3 generators/gen_johab_tbl.py > encodings/JOHAB/johab_tbl.h
"""
import sys

from table_writer import expect_count, load, two_way_header

HANGUL_LEADS = range(0x84, 0xD4)
EXPECTED_HANGUL = 11172 + 68  # syllables, and jamo standing alone
EXPECTED_PAIRS = 5825


def main() -> None:
    pairs = load("johab_codec.txt")
    expect_count("Hangul positions", EXPECTED_HANGUL,
                 [inc for inc in pairs if inc >> 8 in HANGUL_LEADS])
    forward = {inc: ucs for inc, ucs in pairs.items() if inc >> 8 not in HANGUL_LEADS}
    expect_count("pairs", EXPECTED_PAIRS, forward)
    if any(0xAC00 <= ucs <= 0xD7A3 or 0x3131 <= ucs <= 0x3163 for ucs in forward.values()):
        sys.exit("a syllable or modern jamo outside the Hangul lead bytes")
    sys.stdout.write(two_way_header("gen_johab_tbl.py", "johab_codec.txt",
                                    "encodings/JOHAB/johab_tbl.h",
                                    "The JOHAB symbols and Hanja (lead bytes 0xD9-0xF9)",
                                    "johab", "JOHAB", forward))


if __name__ == "__main__":
    main()
