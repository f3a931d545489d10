// The CP949 reader and mapping functions, called as the engine calls them.
// Every pair and every code is compared with CPython's codec in
// tests/codecs/test_cp949.py; here: the reader's contract and literal rows.

#include <errno.h>
#include <gtest/gtest.h>

#include <vector>

#include "cp949.h"
#include "encoding_common.h"

namespace {

struct read_case {
    std::vector<unsigned char> input;
    int result;
    int err;
    uint32_t inc; // GENERIC_NO_CHAR: left untouched
};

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
    for (const read_case &c : cases) {
        generic_state st{};
        uint32_t inc = GENERIC_NO_CHAR;
        int r = read_cp949_char(&st, c.input.data(), c.input.size(), &inc);
        SCOPED_TRACE(testing::PrintToString(c.input));
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(st.error, c.err);
        EXPECT_EQ(inc, c.inc);
    }
}

TEST(Cp949Writer, WritesTheIncsBytesOrNothing) {
    generic_state st{};
    unsigned char out[2] = {0xEE, 0xEE};
    EXPECT_EQ(output_cp949_char(&st, 0x8C63, out, 1), 0);
    EXPECT_EQ(st.error, E2BIG);
    EXPECT_EQ(out[0], 0xEE);
    st.error = 0;
    EXPECT_EQ(output_cp949_char(&st, 0x8C63, out, 2), 2);
    EXPECT_EQ(out[0], 0x8C);
    EXPECT_EQ(out[1], 0x63);
}

constexpr uint32_t NONE = 0xFFFFFFFF;

TEST(Cp949Mapping, ToUnicode) {
    const struct {
        uint32_t inc, ucs4;
    } cases[] = {
        {0x41, 0x41},       {0x8141, 0xAC02}, {0x8C63, 0xB620}, {0xC652, 0xD7A3},
        {0xB0A1, 0xAC00},   {0xA1A1, 0x3000}, {0xA4D4, 0x3164}, {0xC9A1, 0xF700},
        {0xC9FA, 0xB894},   {0xFEFE, 0xF7BB}, {0xC653, NONE},   {0xC741, NONE},
        {0xA2E8, NONE},     {0xADA1, NONE},   {0xFE41, NONE},
    };
    for (const auto &c : cases) {
        uint32_t ucs4 = NONE;
        size_t len = 0;
        int r = cp949_inc_to_ucs4(&ucs4, &len, c.inc);
        SCOPED_TRACE(testing::Message() << std::hex << c.inc);
        EXPECT_EQ(r > 0, c.ucs4 != NONE);
        EXPECT_EQ(ucs4, c.ucs4);
        EXPECT_EQ(len, c.ucs4 != NONE ? 4u : 0u);
    }
}

TEST(Cp949Mapping, FromUnicode) {
    const struct {
        uint32_t ucs4, inc;
    } cases[] = {
        {0x41, 0x41},     {0xB620, 0x8C63}, {0xAC00, 0xB0A1}, {0x3164, 0xA4D4},
        {0xB894, 0x8F4F}, // the syllable's own CP949 position, not 0xC9FA
        {0xF700, 0xC9A1}, {0xF7BB, 0xFEFE}, {0xF7BC, NONE},   {0x20A9, NONE},
        {0x10000, NONE},  {0x7FFFFFFF, NONE},
    };
    for (const auto &c : cases) {
        uint32_t inc = NONE;
        int r = ucs4_to_cp949_inc(&inc, &c.ucs4, 4);
        SCOPED_TRACE(testing::Message() << std::hex << c.ucs4);
        EXPECT_EQ(r > 0, c.inc != NONE);
        EXPECT_EQ(inc, c.inc);
    }
}

} // namespace
