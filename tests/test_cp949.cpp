// The CP949 reader, writer and mapping functions, called as the engine calls
// them.  Every pair and every code is compared with CPython's codec in
// tests/cpython/test_cp949.py; here: the reader's contract and literal rows.

#include "codec_rows.h"
#include "cp949.h"

namespace {

TEST(Cp949Reader, Table) {
    const read_case cases[] = {
        {{0x00}, 1, 0, 0x00},
        {{0x7F, 0x81}, 1, 0, 0x7F},
        {{0x8C, 0x63}, 2, 0, 0x8C63},
        {{0x81, 0x41}, 2, 0, 0x8141},
        {{0xFE, 0xFE}, 2, 0, 0xFEFE},
        {{0xC7, 0x41}, 2, 0, 0xC741}, // well-formed; the mapping rejects it
        {{0xA1, 0x7A}, 2, 0, 0xA17A},
        {{0x81}, 0, EINVAL, GENERIC_NO_CHAR},
        {{0xFE}, 0, EINVAL, GENERIC_NO_CHAR},
        {{0x80}, 1, EILSEQ, GENERIC_NO_CHAR}, // never a lead, even last
        {{0xFF}, 1, EILSEQ, GENERIC_NO_CHAR},
        {{0x80, 0x41}, 1, EILSEQ, GENERIC_NO_CHAR},
        {{0x81, 0x30}, 1, EILSEQ, GENERIC_NO_CHAR},
        {{0x81, 0x40}, 1, EILSEQ, GENERIC_NO_CHAR},
        {{0x81, 0x5B}, 1, EILSEQ, GENERIC_NO_CHAR},
        {{0x81, 0x60}, 1, EILSEQ, GENERIC_NO_CHAR},
        {{0x81, 0x7B}, 1, EILSEQ, GENERIC_NO_CHAR},
        {{0x81, 0x80}, 1, EILSEQ, GENERIC_NO_CHAR},
        {{0x81, 0xFF}, 1, EILSEQ, GENERIC_NO_CHAR},
    };
    expect_reads(read_cp949_char, cases);
}

TEST(Cp949Writer, WritesTheIncsBytesOrNothing) {
    const write_case cases[] = {
        {0x8C63, 1, E2BIG, {}},
        {0x8C63, 2, 0, {0x8C, 0x63}},
    };
    expect_writes(output_cp949_char, cases);
}

TEST(Cp949Mapping, ToUnicode) {
    const to_ucs4_case cases[] = {
        {0x41, 0x41},       {0x8141, 0xAC02}, {0x8C63, 0xB620}, {0xC652, 0xD7A3},
        {0xB0A1, 0xAC00},   {0xA1A1, 0x3000}, {0xA4D4, 0x3164}, {0xC9A1, 0xF700},
        {0xC9FA, 0xB894},   {0xFEFE, 0xF7BB}, {0xC653, NONE},   {0xC741, NONE},
        {0xA2E8, NONE},     {0xADA1, NONE},   {0xFE41, NONE},
    };
    expect_to_ucs4(cp949_inc_to_ucs4, cases);
}

TEST(Cp949Mapping, FromUnicode) {
    const from_ucs4_case cases[] = {
        {0x41, 0x41},     {0xB620, 0x8C63}, {0xAC00, 0xB0A1}, {0x3164, 0xA4D4},
        {0xB894, 0x8F4F}, // the syllable's own CP949 position, not 0xC9FA
        {0xF700, 0xC9A1}, {0xF7BB, 0xFEFE}, {0xF7BC, NONE},   {0x20A9, NONE},
        {0x10000, NONE},  {0x7FFFFFFF, NONE},
    };
    expect_from_ucs4(ucs4_to_cp949_inc, cases);
}

} // namespace
