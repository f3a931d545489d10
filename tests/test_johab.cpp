// The JOHAB reader, writer and mapping functions, called as the engine calls
// them.  Every pair and every code is compared with CPython's codec in
// tests/cpython/test_johab.py; here: the reader's contract and literal rows.

#include "codec_rows.h"
#include "johab.h"

namespace {

TEST(JohabReader, Table) {
    const read_case cases[] = {
        {{0x5C}, 1, 0, 0x5C},
        {{0x7F, 0x88}, 1, 0, 0x7F},
        {{0x88, 0x61}, 2, 0, 0x8861},
        {{0xD3, 0xBD}, 2, 0, 0xD3BD},
        {{0x84, 0x62}, 2, 0, 0x8462}, // well-formed; the mapping rejects it
        {{0xD9, 0x31}, 2, 0, 0xD931},
        {{0xF9, 0xFE}, 2, 0, 0xF9FE},
        {{0x84}, 0, EINVAL, GENERIC_NO_CHAR},
        {{0xF9}, 0, EINVAL, GENERIC_NO_CHAR},
        {{0x83}, 1, EILSEQ, GENERIC_NO_CHAR}, // never a lead, even last
        {{0xD8}, 1, EILSEQ, GENERIC_NO_CHAR},
        {{0x80, 0x41}, 1, EILSEQ, GENERIC_NO_CHAR},
        {{0xD4, 0x41}, 1, EILSEQ, GENERIC_NO_CHAR},
        {{0xDF, 0x31}, 1, EILSEQ, GENERIC_NO_CHAR},
        {{0xFA, 0x31}, 1, EILSEQ, GENERIC_NO_CHAR},
        {{0x88, 0x40}, 1, EILSEQ, GENERIC_NO_CHAR}, // final field 0
        {{0x88, 0x52}, 1, EILSEQ, GENERIC_NO_CHAR}, // final field 18
        {{0x88, 0x5E}, 1, EILSEQ, GENERIC_NO_CHAR}, // final field 30
        {{0x88, 0x3D}, 1, EILSEQ, GENERIC_NO_CHAR}, // medial low bits 001
        {{0xD9, 0x30}, 1, EILSEQ, GENERIC_NO_CHAR},
        {{0xD9, 0x7F}, 1, EILSEQ, GENERIC_NO_CHAR},
        {{0xD9, 0x90}, 1, EILSEQ, GENERIC_NO_CHAR},
        {{0xD9, 0xFF}, 1, EILSEQ, GENERIC_NO_CHAR},
    };
    expect_reads(read_johab_char, cases);
}

TEST(JohabWriter, WritesTheIncsBytesOrNothing) {
    const write_case cases[] = {
        {0x8861, 1, E2BIG, {}},
        {0x8861, 2, 0, {0x88, 0x61}},
        {0x5C, 1, 0, {0x5C}},
    };
    expect_writes(output_johab_char, cases);
}

// Syllables by their jamo: U+AC00 + (initial * 21 + medial) * 28 + final,
// against the pair 1 iiiii mmmmm fffff written out by hand.
TEST(JohabMapping, ToUnicode) {
    const to_ucs4_case cases[] = {
        {0x5C, 0x5C},     {0x8861, 0xAC00}, // 가: initial 2, medial 3, no final
        {0x8862, 0xAC01}, // 각
        {0xD3BD, 0xD7A3}, // 힣: initial 20, medial 29, final 29
        {0x8BA1, 0xAE30}, // 기: medial 29 (the last)
        {0x8C41, 0x3132}, // ㄲ alone
        {0x8453, 0x3142}, // final ㅂ alone (field 19, after the gap at 18)
        {0x87A1, 0x3163}, // ㅣ alone
        {0x8441, 0x3000}, // the fills alone
        {0xD931, 0x3000}, {0xDAD4, 0x3164}, {0xE031, 0x4F3D}, {0xF9FE, 0x8A70},
        {0x8462, NONE},   {0x8842, NONE},   {0x87C1, NONE},   {0xDAA1, NONE},
        {0xD9E8, NONE},
    };
    expect_to_ucs4(johab_inc_to_ucs4, cases);
}

TEST(JohabMapping, FromUnicode) {
    const from_ucs4_case cases[] = {
        {0x5C, 0x5C},     {0xAC00, 0x8861}, {0xD7A3, 0xD3BD}, {0x3131, 0x8841},
        {0x3133, 0x8444}, // ㄳ is never an initial
        {0x314F, 0x8461}, {0x3000, 0xD931}, {0x3164, 0xDAD4}, {0x20A9, NONE},
        {0xD7A4, NONE},   {0x10000, NONE},
    };
    expect_from_ucs4(ucs4_to_johab_inc, cases);
}

} // namespace
