// One-shot conversion of a whole buffer.

#include <gtest/gtest.h>

#include "module_api.h"

namespace {

// Lengths are in bytes. The field in_left is what the call must report as unread, and output is
// exactly what it must have written into room.
struct iconvstr_case {
    const char *what;
    bytes input;
    size_t room;
    int flags;
    size_t result;
    int err; // checked only on failure
    size_t in_left;
    bytes output;
    // Makes a failing case print its description instead of a dump of its fields.
    friend void PrintTo(const iconvstr_case &c, std::ostream *os) { *os << c.what; }
};

class IconvStr : public ::testing::TestWithParam<iconvstr_case> {};

TEST_P(IconvStr, Outcome) {
    const iconvstr_case &c = GetParam();
    const module_api &m = module_api::get();
    // Eight extra bytes of 0x5A lie behind the room the call is told about, and the loop at the
    // end checks that they survive.
    std::vector<char> out(c.room + 8, 0x5A);
    size_t in_len = c.input.size(), out_len = c.room;
    static const char empty = 0;
    // An empty vector may give a null data pointer, and null input is a different request with its
    // own test below, so empty input points at a real byte.
    const char *in = c.input.empty() ? &empty : reinterpret_cast<const char *>(c.input.data());
    errno = 0;
    size_t r = m.iconvstr(in, &in_len, out.data(), &out_len, c.flags);
    EXPECT_EQ(r, c.result);
    if (c.result == FAIL) {
        EXPECT_EQ(errno, c.err);
    }
    EXPECT_EQ(in_len, c.in_left);
    // The call lowers out_len to the room still free, so the difference from c.room is the number
    // of bytes written.
    EXPECT_EQ(bytes(out.begin(), out.begin() + (long)(c.room - out_len)), c.output);
    for (size_t i = c.room; i < out.size(); ++i)
        EXPECT_EQ(out[i], 0x5A) << "written past the room";
}

// A stop leaves the byte that caused it unread: {'A', 0, 'B'} leaves 2, the NUL and 'B', and {'A',
// 0xB0, 0x41, 'B'} leaves 3. Full room is an error only while input remains: {'A', 0} into 4 bytes
// fails with E2BIG at the NUL, whereas {'A', 'B'} into 8 succeeds.
const iconvstr_case ICONVSTR_CASES[] = {
    {"empty input", {}, 16, 0, 0, 0, 0, {}},
    {"NUL ends the conversion in front of it", {'A', 0, 'B'}, 16, 0, 0, 0, 2, ucs4be({'A'})},
    {"NUL dropped with ICVF_SKIP_NUL", {'A', 0, 'B'}, 16, ICVF_SKIP_NUL, 0, 0, 0,
     ucs4be_text("AB")},
    {"illegal sequence fails", {'A', 0xB0, 0x41, 'B'}, 16, 0, FAIL, EILSEQ, 3, ucs4be({'A'})},
    {"illegal sequence replaced", {'A', 0xB0, 0x41, 'B'}, 16, ICVF_SUBST_ILLEGAL, 0, 0, 0,
     ucs4be_text("A?B")},
    {"truncated character fails", {'A', 0xB0}, 16, 0, FAIL, EINVAL, 1, ucs4be({'A'})},
    {"truncated character replaced", {'A', 0xB0}, 16, ICVF_SUBST_ILLEGAL, 0, 0, 0,
     ucs4be_text("A?")},
    {"all bits: only SKIP_NUL and SUBST_ILLEGAL act", {'A', 0, 0xB0, 0x41, 'B'}, 16, -1, 0, 0,
     0, ucs4be_text("A?B")},
    {"other policy flags are dropped", {'A', 0xB0, 0x41}, 64,
     ICVF_DROP_ILLEGAL | ICVF_HEX_ILLEGAL, FAIL, EILSEQ, 2, ucs4be({'A'})},
    {"no room with input left", {'A'}, 0, 0, FAIL, E2BIG, 1, {}},
    {"room used up exactly as a NUL is met", {'A', 0}, 4, 0, FAIL, E2BIG, 1, ucs4be({'A'})},
    {"room used up by the last character", {'A', 'B'}, 8, 0, 0, 0, 0, ucs4be_text("AB")},
};

// Test names may hold only letters, digits and underscores, so the index is used rather than the
// description.
INSTANTIATE_TEST_SUITE_P(Table, IconvStr, ::testing::ValuesIn(ICONVSTR_CASES),
                         [](const auto &info) { return "case" + std::to_string(info.index); });

// Null input succeeds whatever length comes with it, and neither counter moves.
TEST(IconvStr, NullInputConvertsNothing) {
    const module_api &m = module_api::get();
    char out[8];
    size_t in_len = 5, out_len = sizeof out;
    EXPECT_EQ(m.iconvstr(nullptr, &in_len, out, &out_len, 0), 0u);
    EXPECT_EQ(in_len, 5u);
    EXPECT_EQ(out_len, sizeof out);
}

} // namespace
