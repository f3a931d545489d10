// The EUC-KR reader, writer and mapping, and the table they rely on.

#include <map>
#include <set>

#include "codec_rows.h"
#include "euc2uni_tbl.h"
#include "encoding_common.h"
#include "euckr.h"

namespace {

// Checks EUC-KR from the bytes up: the reader and writer against literal rows, the mapping in both
// directions, then the table behind it and the dense index built for the specialised loop. The
// reader judges only whether bytes are well-formed, so it accepts 0xA2E8, and the mapping is what
// turns that value down. Two rows, 0xC9 up to 0xF9 and 0xFE, are mapped by arithmetic and the rest
// from the table, so the exhaustive tests treat them apart.
TEST(EuckrReader, Table) {
    const read_case cases[] = {
        {{0x00}, 1, 0, 0x00},
        {{0x7F, 0xA1}, 1, 0, 0x7F},
        {{0xB0, 0xA1}, 2, 0, 0xB0A1},
        {{0xA1, 0xFE}, 2, 0, 0xA1FE},
        {{0xFE, 0xA1}, 2, 0, 0xFEA1},
        {{0xC9, 0xFA}, 2, 0, 0xC9FA},
        {{0xFE, 0xFE}, 2, 0, 0xFEFE},
        {{0xA2, 0xE8}, 2, 0, 0xA2E8}, // unassigned, but well-formed
        {{0xAD, 0xA1}, 2, 0, 0xADA1},
        {{0xB0}, 0, EINVAL, GENERIC_NO_CHAR},
        {{0x80}, 0, EINVAL, GENERIC_NO_CHAR},
        {{0xFF}, 0, EINVAL, GENERIC_NO_CHAR},
        {{0x80, 0x41}, 2, EILSEQ, GENERIC_NO_CHAR},
        {{0xB0, 0x41}, 2, EILSEQ, GENERIC_NO_CHAR},
        {{0xB0, 0xA0}, 2, EILSEQ, GENERIC_NO_CHAR},
        {{0xB0, 0xFF}, 2, EILSEQ, GENERIC_NO_CHAR},
        {{0xFF, 0xA1}, 2, EILSEQ, GENERIC_NO_CHAR},
        {{0xA0, 0xA1}, 2, EILSEQ, GENERIC_NO_CHAR},
    };
    expect_reads(read_euckr_char, cases);
}

// A value of 0 has no significant byte, yet must still write one 0x00, or U+0000 would vanish from
// the output.
TEST(EuckrWriter, WritesSignificantBytesOrNothing) {
    const write_case cases[] = {
        {0xB0A1, 1, E2BIG, {}},
        {0xB0A1, 2, 0, {0xB0, 0xA1}},
        {0, 4, 0, {0x00}},
    };
    expect_writes(output_euckr_char, cases);
}

// The arithmetic rows count up from their first position: 0xC9A1 is U+F700, so 0xC9F9, 0x58
// further on, is U+F758. The next five, 0xC9FA to 0xC9FE, come from the table and give Hangul
// syllables instead.
TEST(EuckrMapping, ToUnicode) {
    const to_ucs4_case cases[] = {
        {0x00, 0x0000},   {0x7F, 0x007F},   {0xB0A1, 0xAC00}, {0xC8FE, 0xD79D},
        {0xA1A1, 0x3000}, {0xA1A4, 0x00B7}, {0xA1AA, 0x2015}, {0xA1AB, 0x2225},
        {0xA1AC, 0xFF3C}, {0xA1AD, 0x223C}, {0xA2A6, 0xFF5E}, {0xA2E6, 0x20AC},
        {0xA2E7, 0x00AE}, {0xA4D4, 0x3164}, {0xCAA1, 0x4F3D}, {0xFDFE, 0x8A70},
        {0xC9A1, 0xF700}, {0xC9F9, 0xF758}, {0xC9FA, 0xB894}, {0xC9FB, 0xC330},
        {0xC9FC, 0xC3BC}, {0xC9FD, 0xC4D4}, {0xC9FE, 0xCB2C}, {0xFEA1, 0xF75E},
        {0xFEFE, 0xF7BB}, {0xA2E8, NONE},   {0xADA1, NONE},   {0xAFFE, NONE},
        {0xA5AB, NONE},
    };
    expect_to_ucs4(euckr_inc_to_ucs4, cases);
}

// A row holds 94 codes. U+F759 is 0x59 past U+F700 and lands on 0xA1 + 0x59 = 0xFA in row 0xC9,
// while U+F75E, 94 past it, starts row 0xFE. The way back differs for 0xC9FA to 0xC9FE, which read
// as syllables.
TEST(EuckrMapping, FromUnicodeUserDefinedAreaOnly) {
    const from_ucs4_case cases[] = {
        {0x41, 0x41},       {0xF700, 0xC9A1}, {0xF758, 0xC9F9}, {0xF759, 0xC9FA},
        {0xF75D, 0xC9FE},   {0xF75E, 0xFEA1}, {0xF7BB, 0xFEFE}, {0xF7BC, NONE},
        {0xF8FF, NONE},     {0x10000, NONE},  {0xAC00, NONE}, // placeholder reverse table
    };
    expect_from_ucs4(ucs4_to_euckr_inc, cases);
}

TEST(EuckrMapping, EveryTablePairAndOnlyThoseMapThroughTheTable) {
    // Every two-byte position outside the arithmetic rows maps exactly when
    // the table lists it, and to the listed value.
    std::map<uint32_t, uint32_t> listed;
    for (const auto &pair : euc2uni_tbl)
        listed[pair[0]] = pair[1];
    for (uint32_t b0 = 0xA1; b0 <= 0xFE; ++b0) {
        for (uint32_t b1 = 0xA1; b1 <= 0xFE; ++b1) {
            uint32_t inc = b0 << 8 | b1, ucs4 = 0;
            size_t len;
            int r = euckr_inc_to_ucs4(&ucs4, &len, inc);
            // Row 0xC9 is arithmetic only below 0xFA; its last five positions are table entries
            // and must be checked as such.
            bool arithmetic = b0 == 0xFE || (b0 == 0xC9 && b1 < 0xFA);
            if (arithmetic) {
                ASSERT_EQ(r, 4) << inc;
                continue;
            }
            auto it = listed.find(inc);
            ASSERT_EQ(r, it == listed.end() ? 0 : 4) << inc;
            // The value is compared only on success, since a return of 0 means there is no
            // character.
            if (r) {
                ASSERT_EQ(ucs4, it->second) << inc;
            }
        }
    }
}

TEST(EucToUniTable, SizeOrderAndValues) {
    ASSERT_EQ(EUC2UNI_TBL_LEN, 8231u);
    EXPECT_EQ(euc2uni_tbl[0][0], 0xA1A1u);
    EXPECT_EQ(euc2uni_tbl[EUC2UNI_TBL_LEN - 1][0], 0xFDFEu);
    std::set<uint32_t> values;
    std::map<uint32_t, unsigned> rows;
    for (unsigned i = 0; i < EUC2UNI_TBL_LEN; ++i) {
        if (i > 0) {
            // Strictly rising keys also rule out a position listed twice.
            ASSERT_LT(euc2uni_tbl[i - 1][0], euc2uni_tbl[i][0]) << i;
        }
        uint32_t v = euc2uni_tbl[i][1];
        // With no value repeated, a code point leads back to at most one table position.
        EXPECT_TRUE(values.insert(v).second) << "repeated U+" << std::hex << v;
        EXPECT_GE(v, 0xA1u);
        EXPECT_LE(v, 0xFFE6u);
        // The arithmetic rows give U+F700 to U+F7BB, so a private use value in the table could
        // clash with theirs.
        EXPECT_FALSE(v >= 0xE000 && v <= 0xF8FF) << "private use value";
        ++rows[euc2uni_tbl[i][0] >> 8];
    }
    unsigned symbols = 0, hangul = 0, hanja = 0;
    for (auto [row, n] : rows) {
        EXPECT_FALSE(row >= 0xAD && row <= 0xAF) << row;
        EXPECT_NE(row, 0xFEu);
        // Row 0xC9 matches none of the three branches and is checked by itself below.
        if (row <= 0xAC)
            symbols += n;
        else if (row <= 0xC8)
            hangul += n;
        else if (row >= 0xCA)
            hanja += n;
    }
    // The four counts add up to the table's length: 988 + 2350 + 5 + 4888 = 8231. Hangul fills 25
    // rows of 94 and Hanja 52.
    EXPECT_EQ(symbols, 988u);
    EXPECT_EQ(hangul, 2350u);
    EXPECT_EQ(rows[0xC9], 5u);
    EXPECT_EQ(hanja, 4888u);
}

// 0x141 has the low byte of 'A', so a comparison cut down to eight bits would wrongly return 10
// for it.
TEST(AsciiHexToInt, WholeWordIsCompared) {
    const struct {
        uint32_t code;
        int value;
    } cases[] = {{'0', 0}, {'9', 9}, {'A', 10}, {'F', 15}, {'a', 10}, {'f', 15},
                 {'G', -1}, {'g', -1}, {'/', -1}, {':', -1}, {'@', -1}, {'`', -1},
                 {0x130, -1}, {0x141, -1}, {0xFFFFFF41, -1}};
    for (const auto &c : cases)
        EXPECT_EQ(ascii_hex_to_int(c.code), c.value) << c.code;
}

} // namespace

#include "euckr_index.h"

namespace {

// The dense index the specialised loop uses must say exactly what the table
// search says, for every two-byte value.
TEST(EuckrIndex, AgreesWithTheTableSearchEverywhere) {
    for (uint32_t b0 = 0; b0 < 256; ++b0) {
        for (uint32_t b1 = 0; b1 < 256; ++b1) {
            uint32_t expected = 0;
            // A single-byte character depends on b0 alone, so whatever byte follows, the index
            // must give the same answer.
            if (b0 < 0x80) {
                expected = b0;
            } else if (b0 >= 0xA1 && b0 <= 0xFE && b1 >= 0xA1 && b1 <= 0xFE) {
                uint32_t ucs4 = 0;
                size_t len;
                if (euckr_inc_to_ucs4(&ucs4, &len, b0 << 8 | b1) == 4)
                    expected = ucs4;
            }
            // An expected 0 stands for no character, and also for U+0000 when b0 is 0; the index
            // does not tell them apart.
            ASSERT_EQ(euckr_index_lookup(b0, b1), expected) << b0 << " " << b1;
        }
    }
}

} // namespace
