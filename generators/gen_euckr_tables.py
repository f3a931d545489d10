#!/usr/bin/env python3
"""Generate both EUC-KR mapping tables from generators/data/euc_kr_codec.txt:

  encodings/EUC-KR/euc2uni_tbl.h    {EUC-KR inc, Unicode value} by inc
  encodings/EUC-KR/uni2euc_tbl.h    {Unicode value, EUC-KR inc} by value,
                                    the exact inverse of the first

The dump lists what Python's euc_kr codec decodes.  Two sets of rows are
adjusted by hand, because the codec differs from the table this module ships:
  * 0xA4D4 (Hangul filler, U+3164): the codec treats it as the start of an
    eight-byte composition sequence and refuses it alone; here it is an
    ordinary pair.
  * 0xC9FA-0xC9FE: five Hangul syllables placed in the user-defined row
    0xC9; the codec leaves the row empty.
Everything else, the euro sign (0xA2E6) and registered sign (0xA2E7) of the
1998 edition included, comes from the codec unchanged; 0xA2E8 stays empty.
The rest of the user-defined rows goes by arithmetic, in the mapping code,
not in either table.

usage: python3 generators/gen_euckr_tables.py [OUTDIR]   (default encodings/EUC-KR)
"""
import pathlib
import sys

from table_writer import expect_count, generated_note, invert, load, table

ROOT = pathlib.Path(__file__).resolve().parent.parent
DUMP = "euc_kr_codec.txt"
NOTE = generated_note("gen_euckr_tables.py", DUMP, "generators/gen_euckr_tables.py")

HAND_ROWS = {
    0xA4D4: 0x3164,
    0xC9FA: 0xB894,
    0xC9FB: 0xC330,
    0xC9FC: 0xC3BC,
    0xC9FD: 0xC4D4,
    0xC9FE: 0xCB2C,
}
EXPECTED_PAIRS = 8231


def forward_table(pairs: dict) -> str:
    return "".join([
        NOTE, "// {EUC-KR inc, Unicode value}, strictly ascending by inc.\n\n",
        "#ifndef EUC2UNI_TBL_H\n#define EUC2UNI_TBL_H\n\n#include <stdint.h>\n\n",
        "inline constexpr unsigned EUC2UNI_TBL_LEN = %d;\n\n" % len(pairs),
        table("inline constexpr uint32_t euc2uni_tbl[EUC2UNI_TBL_LEN][2]", pairs,
              lambda row: "row 0x%02X" % row),
        "\n#endif\n",
    ])


def reverse_table(pairs: dict) -> str:
    inverse = invert(pairs)
    return "".join([
        NOTE, "// The full reverse table: {Unicode value, EUC-KR inc}, strictly ascending by\n"
        "// Unicode value, the exact inverse of euc2uni_tbl.\n\n",
        "#ifndef UNI2EUC_TBL_H\n#define UNI2EUC_TBL_H\n\n#include <stdint.h>\n\n",
        "inline constexpr unsigned UNI2EUC_TBL_LEN = %d;\n\n" % len(inverse),
        table("inline constexpr uint32_t uni2euc_tbl[UNI2EUC_TBL_LEN][2]", inverse,
              lambda block: "U+%02Xxx" % block),
        "\n#endif\n",
    ])


def main() -> None:
    outdir = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "encodings" / "EUC-KR"
    pairs = load(DUMP)
    for inc, ucs in HAND_ROWS.items():
        if inc in pairs and pairs[inc] != ucs:
            sys.exit("hand row 0x%04X conflicts with the source" % inc)
        pairs[inc] = ucs
    pairs.pop(0xA2E8, None)
    expect_count("pairs", EXPECTED_PAIRS, pairs)
    # Both tables are written from the same pairs in the same run.
    forward, reverse = forward_table(pairs), reverse_table(pairs)
    (outdir / "euc2uni_tbl.h").write_text(forward)
    (outdir / "uni2euc_tbl.h").write_text(reverse)


if __name__ == "__main__":
    main()
