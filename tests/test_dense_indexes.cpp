// The dense indexes of the specialised loops must say exactly what the
// descriptors' readers and table searches say, for every value they cover:
// the loops and the engine's own loop would otherwise part ways on text the
// two-loop harness happens not to hold.  (The descriptors themselves are
// compared with CPython's codecs in tests/cpython/.)

#include <gtest/gtest.h>

#include "cp949.h"
#include "cp949_index.h"
#include "cp949_reverse_index.h"
#include "euckr.h"
#include "euckr_reverse_index.h"
#include "generic_iconv.h"
#include "johab.h"
#include "johab_reverse_index.h"
#include "outside_references.h"
#include "utf8.h"
#include "utf8_keyed_index.h"

namespace {

// The bytes a reverse mapping writes for a code, first byte low, as the
// indexes hold them; 0 for none and for U+0000.
template <class Search> uint32_t searched_bytes(Search search, uint32_t code) {
    uint32_t inc = 0;
    if (code == 0 || search(&inc, &code, sizeof code) <= 0)
        return 0;
    return inc < 0x100 ? inc : (inc >> 8) | (inc & 0xFF) << 8;
}

TEST(ReverseIndexes, AgreeWithTheTableSearchForEveryCode) {
    // Every BMP code, and above it codes whose low bits are those of mapped
    // ones (the index must not wrap).
    for (uint32_t code = 0; code < 0x120000; code += code < 0x10000 ? 1 : 0x3F) {
        ASSERT_EQ(EUCKR_REVERSE_INDEX.lookup(code), searched_bytes(ucs4_to_euckr_inc, code))
            << std::hex << code;
        ASSERT_EQ(CP949_REVERSE_INDEX.lookup(code), searched_bytes(ucs4_to_cp949_inc, code))
            << std::hex << code;
        ASSERT_EQ(JOHAB_REVERSE_INDEX.lookup(code), searched_bytes(ucs4_to_johab_inc, code))
            << std::hex << code;
    }
    for (uint32_t code : {0x7FFFFFFFu, 0x8000AC00u, 0xFFFFFFFFu, 0x0100AC00u}) {
        EXPECT_EQ(EUCKR_REVERSE_INDEX.lookup(code), 0u) << std::hex << code;
        EXPECT_EQ(CP949_REVERSE_INDEX.lookup(code), 0u) << std::hex << code;
        EXPECT_EQ(JOHAB_REVERSE_INDEX.lookup(code), 0u) << std::hex << code;
    }
}

TEST(ReverseIndexes, LiteralRows) {
    const struct {
        uint32_t code, euckr, cp949;
    } rows[] = {
        {0x41, 0x41, 0x41},       {0xAC00, 0xA1B0, 0xA1B0}, {0xAC02, 0, 0x4181},
        {0xB894, 0xFAC9, 0x4F8F}, {0xF759, 0xFAC9, 0xFAC9}, {0xF700, 0xA1C9, 0xA1C9},
        {0xF7BB, 0xFEFE, 0xFEFE}, {0xF7BC, 0, 0},           {0x20AC, 0xE6A2, 0xE6A2},
        {0xD800, 0, 0},           {0xFEFF, 0, 0},           {0xFFFF, 0, 0},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(EUCKR_REVERSE_INDEX.lookup(r.code), r.euckr) << std::hex << r.code;
        EXPECT_EQ(CP949_REVERSE_INDEX.lookup(r.code), r.cp949) << std::hex << r.code;
    }
}

// JOHAB's index against the codec itself, run now: the index is made from
// the Hangul arithmetic and the committed table, and a fault both share
// with the descriptor's search would pass the test above.
TEST(JohabReverseIndex, WritesEveryBmpCodeAsCPython) {
    int status = 0;
    const std::map<uint32_t, uint32_t> written = parse_pairs(command_output(
        std::string("'") + ICV_PYTHON + "' '" + ICV_SOURCE_DIR +
            "/tests/reference/cpython_johab_encode.py'",
        &status));
    ASSERT_EQ(status, 0);
    ASSERT_EQ(written.size(), 0x10000u);
    unsigned pairs = 0;
    for (const auto &[code, bytes] : written) {
        // The codec's bytes read first byte high; U+0000 is the engine's.
        uint32_t expected = code == 0 ? 0 : bytes < 0x100 ? bytes : inc_bytes_in_order(bytes);
        ASSERT_EQ(JOHAB_REVERSE_INDEX.lookup(code), expected) << std::hex << code;
        pairs += bytes >= 0x100;
    }
    EXPECT_EQ(pairs, 11172u + 51u + 5825u); // syllables, jamo, symbols and Hanja
}

TEST(JohabReverseIndex, LiteralRows) {
    const struct {
        uint32_t code, bytes; // first byte low
    } rows[] = {
        {0x41, 0x41},     {0x5C, 0x5C},     {0x20A9, 0},      {0x00, 0},
        {0xAC00, 0x6188}, {0xD7A3, 0xBDD3}, {0xD7A4, 0},      {0x3131, 0x4188},
        {0x3133, 0x4484}, {0x314F, 0x6184}, {0x3000, 0x31D9}, {0x3164, 0xD4DA},
        {0x4F3D, 0x31E0}, {0xFEFF, 0},      {0xFFFD, 0},      {0x1AC00, 0},
    };
    for (const auto &r : rows)
        EXPECT_EQ(JOHAB_REVERSE_INDEX.lookup(r.code), r.bytes) << std::hex << r.code;
}

// What the CP949 reader and mapping make of two bytes: the Unicode value of
// the character they begin, 0 when they begin none (or U+0000).
uint32_t read_cp949_value(unsigned b0, unsigned b1) {
    generic_state st{};
    const unsigned char bytes[2] = {(unsigned char)b0, (unsigned char)b1};
    uint32_t inc = 0, ucs4 = 0;
    size_t len = 0;
    if (read_cp949_char(&st, bytes, 2, &inc) <= 0 || st.error != 0)
        return 0;
    return cp949_inc_to_ucs4(&ucs4, &len, inc) == 4 ? ucs4 : 0;
}

TEST(Cp949Index, AgreesWithTheReaderAndTableSearchEverywhere) {
    for (unsigned b0 = 0; b0 < 256; ++b0)
        for (unsigned b1 = 0; b1 < 256; ++b1)
            ASSERT_EQ(cp949_index_lookup(b0, b1), read_cp949_value(b0, b1)) << b0 << " " << b1;
}

// The index keyed by UTF-8 bytes, for every one-, two- and three-byte
// sequence whose lead byte and length agree (as the loops check): what the
// UTF-8 reader and the EUC-KR mapping make of it, 0 for anything ill-formed.
constexpr unsigned KEYED_BLOCKS = utf8_keyed_blocks(make_euckr_reverse_flat());
constexpr utf8_keyed_index<KEYED_BLOCKS> KEYED =
    fold_utf8_keyed<KEYED_BLOCKS>(make_euckr_reverse_flat());
constexpr unsigned JOHAB_KEYED_BLOCKS = utf8_keyed_blocks(make_johab_reverse_flat());
constexpr utf8_keyed_index<JOHAB_KEYED_BLOCKS> JOHAB_KEYED =
    fold_utf8_keyed<JOHAB_KEYED_BLOCKS>(make_johab_reverse_flat());

template <class Search>
uint32_t read_utf8_bytes(Search search, const unsigned char *bytes, size_t len) {
    generic_state st{};
    uint32_t code = 0;
    if (read_utf8_char(&st, bytes, len, &code) != (int)len || st.error != 0)
        return 0;
    return searched_bytes(search, code);
}

TEST(Utf8KeyedIndex, AgreesWithTheReaderAndTableSearchForEverySequence) {
    for (unsigned b0 = 1; b0 < 0xF0; ++b0) {
        unsigned len = UTF8_LEADS.len[b0];
        if (len == 0)
            continue;
        ASSERT_EQ(UTF8_LEADS.shift[b0], 32 - 8 * len);
        for (unsigned b1 = 0x80; b1 < (len > 1 ? 0xC0u : 0x81u); ++b1)
            for (unsigned b2 = 0x80; b2 < (len > 2 ? 0xC0u : 0x81u); ++b2) {
                const unsigned char bytes[3] = {(unsigned char)b0, (unsigned char)b1,
                                                (unsigned char)b2};
                uint32_t x = b0;
                for (unsigned i = 1; i < len; ++i)
                    x = x << 8 | bytes[i];
                ASSERT_EQ(KEYED.lookup(x), read_utf8_bytes(ucs4_to_euckr_inc, bytes, len))
                    << std::hex << b0 << " " << b1 << " " << b2;
                ASSERT_EQ(JOHAB_KEYED.lookup(x), read_utf8_bytes(ucs4_to_johab_inc, bytes, len))
                    << std::hex << b0 << " " << b1 << " " << b2;
            }
    }
    for (unsigned b : {0x00u, 0x80u, 0xBFu, 0xC0u, 0xC1u, 0xF0u, 0xF4u, 0xF5u, 0xFFu})
        EXPECT_EQ(UTF8_LEADS.len[b], 0u) << b;
}

} // namespace
