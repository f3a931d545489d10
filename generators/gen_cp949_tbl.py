#!/usr/bin/env python3
"""Generate encodings/CP949/cp949ext_tbl.h from generators/data/cp949_codec.txt.

CP949 is EUC-KR plus the positions outside its square 0xA1-0xFE x 0xA1-0xFE
(8,822 Hangul syllables).  Inside the square the EUC-KR mapping decides, so
only the positions outside it are taken from the dump; both directions of
the extension are written from the same run.

usage: python3 generators/gen_cp949_tbl.py > encodings/CP949/cp949ext_tbl.h
"""
import sys

from table_writer import expect_count, load, two_way_header

EXPECTED_PAIRS = 8822


def in_euckr_square(inc: int) -> bool:
    return 0xA1 <= inc >> 8 <= 0xFE and 0xA1 <= inc & 0xFF <= 0xFE


def main() -> None:
    forward = {inc: ucs for inc, ucs in load("cp949_codec.txt").items()
               if not in_euckr_square(inc)}
    expect_count("pairs", EXPECTED_PAIRS, forward)
    if not all(0xAC00 <= ucs <= 0xD7A3 for ucs in forward.values()):
        sys.exit("the extension holds something other than Hangul syllables")
    sys.stdout.write(two_way_header("gen_cp949_tbl.py", "cp949_codec.txt",
                                    "encodings/CP949/cp949ext_tbl.h",
                                    "The CP949 positions outside the EUC-KR square",
                                    "cp949ext", "CP949", forward))


if __name__ == "__main__":
    main()
