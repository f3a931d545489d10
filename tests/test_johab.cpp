// The JOHAB reader, writer and mapping functions, called as the engine calls
// them.  Every pair and every code is compared with CPython's codec in
// tests/cpython/test_johab.py; here: the reader's contract and literal rows.

#include "codec_rows.h"
#include "johab.h"
#include "johab_index.h"
#include "outside_references.h"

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

// The dense index of the specialised loops must say what a turn says of
// every two bytes, or the loops and the engine's own loop would part ways
// on text the two-loop harness happens not to hold.

// What the reader and mapping make of two bytes: the Unicode value of the
// character they begin, 0 when they begin none (or U+0000).
uint32_t read_johab_value(unsigned b0, unsigned b1) {
    generic_state st{};
    const unsigned char bytes[2] = {(unsigned char)b0, (unsigned char)b1};
    uint32_t inc = 0, ucs4 = 0;
    size_t len = 0;
    if (read_johab_char(&st, bytes, 2, &inc) <= 0 || st.error != 0)
        return 0;
    return johab_inc_to_ucs4(&ucs4, &len, inc) == 4 ? ucs4 : 0;
}

TEST(JohabIndex, AgreesWithTheReaderAndMappingEverywhere) {
    for (unsigned b0 = 0; b0 < 256; ++b0)
        for (unsigned b1 = 0; b1 < 256; ++b1)
            ASSERT_EQ(johab_index_lookup(b0, b1), read_johab_value(b0, b1)) << b0 << " " << b1;
}

// Against CPython's codec, run now: an ASCII byte is itself whatever
// follows it, two bytes from a high byte on are the one character the codec
// reads from them, or nothing.
TEST(JohabIndex, AgreesWithCPythonsCodecEverywhere) {
    int status = 0;
    std::map<uint32_t, uint32_t> cpython = parse_pairs(command_output(
        std::string("'") + ICV_PYTHON + "' '" + ICV_SOURCE_DIR +
            "/tests/reference/cpython_pairs.py' johab",
        &status));
    ASSERT_EQ(status, 0);
    ASSERT_EQ(cpython.size(), 0x8000u);
    unsigned mapped = 0;
    for (unsigned b0 = 0; b0 < 256; ++b0)
        for (unsigned b1 = 0; b1 < 256; ++b1) {
            uint32_t expected = b0 < 0x80 ? b0 : cpython.at(b0 << 8 | b1);
            ASSERT_EQ(johab_index_lookup(b0, b1), expected) << std::hex << b0 << " " << b1;
            mapped += b0 >= 0x80 && expected != 0;
        }
    EXPECT_EQ(mapped, 17065u); // 11,172 syllables, 51 jamo, the symbols and Hanja
}

} // namespace
