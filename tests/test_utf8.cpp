// UTF-8 at the byte level, with literal expected bytes: the reader's classes
// of illegal sequences, the writer's boundaries, the code points that have
// no UTF-8 form, and hex escapes in UTF-8 text.  The comparison with
// CPython's codec over tables and random bytes is in cpython/test_utf8.py.

#include <errno.h>
#include <gtest/gtest.h>

#include "codec_rows.h"
#include "test_encodings.h"
#include "ucs4be.h"
#include "utf8.h"

namespace {

const size_t FAIL = (size_t)-1;

// Packs each code into four bytes, highest first, so 0x1F600 becomes 00 01 F6 00. It checks no
// range: the writer tests rely on that to feed in 0x110000 and 0x7FFFFFFF as input.
std::string be(std::initializer_list<uint32_t> codes) {
    std::string s;
    for (uint32_t c : codes)
        for (int shift = 24; shift >= 0; shift -= 8)
            s += (char)(c >> shift);
    return s;
}

class Utf8Reader : public ::testing::TestWithParam<call_row> {};

TEST_P(Utf8Reader, ToUcs4be) { expect_call_row(&utf8_desc, &ucs4be_desc, GetParam()); }

const uint32_t S = ICVF_SUBST_ILLEGAL;

const call_row UTF8_READER_CASES[] = {
    {"one to four bytes", 0, "A\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80", 0, 0, 10,
     be({'A', 0x80, 0x800, 0x10000})},
    {"highest of each length", 0, "\x7F\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF", 0, 0, 10,
     be({0x7F, 0x7FF, 0xFFFF, 0x10FFFF})},
    {"around the surrogates", 0, "\xED\x9F\xBF\xEE\x80\x80", 0, 0, 6, be({0xD7FF, 0xE000})},
    {"a byte-order mark is a character", 0,
     "\xEF\xBB\xBF"
     "A",
     0, 0, 4, be({0xFEFF, 'A'})},
    {"noncharacters are characters", 0, "\xEF\xB7\x90\xEF\xBF\xBE", 0, 0, 6, be({0xFDD0, 0xFFFE})},
    {"NUL", 0, std::string("\0A", 2), 0, 0, 2, be({0, 'A'})},
    {"illegal: stops in front of it", 0,
     "A\x80"
     "B",
     FAIL, EILSEQ, 1, be({'A'})},
    {"lone continuation bytes, one each", S, "\x80\xBF", 0, 0, 2, be({'?', '?'})},
    {"C0 and C1 begin nothing", S, "\xC0\xAF\xC1\xBF", 0, 0, 4, be({'?', '?', '?', '?'})},
    {"F5-FF begin nothing", S, "\xF5\x80\xFF", 0, 0, 3, be({'?', '?', '?'})},
    {"overlong three bytes: E0 then 80 is not a prefix", S, "\xE0\x80\x80", 0, 0, 3,
     be({'?', '?', '?'})},
    {"overlong four bytes", S, "\xF0\x80\x80", 0, 0, 3, be({'?', '?', '?'})},
    {"a surrogate is three illegal sequences", S, "\xED\xA0\x80", 0, 0, 3, be({'?', '?', '?'})},
    {"above U+10FFFF", S, "\xF4\x90\x80\x80", 0, 0, 4, be({'?', '?', '?', '?'})},
    {"a cut sequence is one, the next byte is kept", S,
     "\xE4\xB8"
     "A",
     0, 0, 3, be({'?', 'A'})},
    {"a cut four-byte sequence before a lead", S, "\xF0\x9F\x98\xF0\x9F\x98\x80", 0, 0, 7,
     be({'?', 0x1F600})},
    {"cut by the end of the input: EINVAL", 0, "A\xE4\xB8", FAIL, EINVAL, 1, be({'A'})},
    {"cut by the end, whatever the flags", S | ICVF_DROP_ILLEGAL, "A\xF4\x8F\xBF", FAIL, EINVAL, 1,
     be({'A'})},
    {"a lead that begins nothing is illegal at the end too", S, "A\xC0", 0, 0, 2, be({'A', '?'})},
    {"a bad second byte at the end is illegal, not cut", S, "\xED\xA0", 0, 0, 2, be({'?', '?'})},
    {"drop", ICVF_DROP_ILLEGAL,
     "a\xED\xA0\x80"
     "b",
     0, 0, 5, be({'a', 'b'})},
    {"hex escapes name every byte", ICVF_HEX_ILLEGAL,
     "\xE4\xB8"
     "A",
     0, 0, 3, be({'I', 'L', '-', '-', 'E', '4', 'I', 'L', '-', '-', 'B', '8', 'A'})},
};
INSTANTIATE_TEST_SUITE_P(Table, Utf8Reader, ::testing::ValuesIn(UTF8_READER_CASES),
                         [](const auto &info) { return std::to_string(info.index); });

// A cut character is left with the caller, not stored in the state: the first call consumes
// nothing, and the second must supply F0 9F again along with the missing bytes. The same state
// goes on working after EINVAL.
TEST(Utf8Reader, CutSequenceCompletesInTheNextCall) {
    engine_state e(&utf8_desc, &ucs4be_desc);
    engine_result r = engine_call(e.st, "\xF0\x9F", 16);
    EXPECT_EQ(r.err, EINVAL);
    EXPECT_EQ(r.consumed, 0u);
    r = engine_call(e.st, "\xF0\x9F\x98\x80", 16);
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.output, be({0x1F600}));
}

// Restored bytes bypass the target encoding. The expected output is 4 + 1 + 1 + 4 = 10 bytes:
// U+AC00 as a unit, raw B0 and A1, then 'x' as a unit. The second escape also shows that
// lower-case digits are accepted.
TEST(Utf8Reader, EscapesAreRestoredFromUtf8Text) {
    engine_state e(&utf8_desc, &ucs4be_desc, ICVF_UNHEX_ILLEGAL);
    engine_result r = engine_call(e.st, "\xEA\xB0\x80IL--B0IL--a1x", 64);
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.output, be({0xAC00}) + "\xB0\xA1" + be({'x'}));
}

// The parameter is a code point and its expected UTF-8 bytes; the length of those bytes also sets
// the room given to each call.
class Utf8Writer : public ::testing::TestWithParam<std::pair<uint32_t, std::string>> {};

// Each length at its boundaries, and one byte of room too few.
TEST_P(Utf8Writer, ShortestFormAndRoom) {
    auto [code, bytes] = GetParam();
    engine_state e(&ucs4be_desc, &utf8_desc);
    // Room for exactly the encoded length must be enough.
    engine_result r = engine_call(e.st, be({code}), bytes.size());
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.output, bytes);
    // One byte less must fail without a partial character: U+0800 needs three bytes, so with room
    // for two nothing is written and all four input bytes stay unconsumed.
    r = engine_call(e.st, be({code}), bytes.size() - 1);
    EXPECT_EQ(r.result, FAIL);
    EXPECT_EQ(r.err, E2BIG);
    EXPECT_EQ(r.consumed, 0u);
    EXPECT_EQ(r.output, "");
}

// Neighbouring values sit on both sides of a change in length, such as 0x7FF with two bytes and
// 0x800 with three, or on both sides of the surrogate gap, 0xD7FF and 0xE000.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, Utf8Writer,
    ::testing::Values(std::pair{0x41u, std::string("A")}, std::pair{0x7Fu, std::string("\x7F")},
                      std::pair{0x80u, std::string("\xC2\x80")},
                      std::pair{0x7FFu, std::string("\xDF\xBF")},
                      std::pair{0x800u, std::string("\xE0\xA0\x80")},
                      std::pair{0xD7FFu, std::string("\xED\x9F\xBF")},
                      std::pair{0xE000u, std::string("\xEE\x80\x80")},
                      std::pair{0xFFFDu, std::string("\xEF\xBF\xBD")},
                      std::pair{0x10000u, std::string("\xF0\x90\x80\x80")},
                      std::pair{0x10FFFFu, std::string("\xF4\x8F\xBF\xBF")}));

TEST(Utf8Writer, CodesWithoutAUtf8FormAreNonIdentical) {
    // The UCS-4 reader takes codes up to 0x7FFFFFFF.
    engine_state e(&ucs4be_desc, &utf8_desc);
    // No flag is needed for the '?' here, whereas illegal input without flags stops with EILSEQ.
    // The return value counts input bytes replaced, not characters: two codes of four bytes give
    // 8.
    engine_result r = engine_call(e.st, be({'a', 0x110000, 0x7FFFFFFF, 'b'}), 16);
    EXPECT_EQ(r.result, 8u); // four bytes each
    EXPECT_EQ(r.output, "a??b");

    // The escapes spell the source bytes, not the code's value: 0x110000 arrives as 00 11 00 00,
    // so four escapes come out, leading zero included.
    engine_state hex(&ucs4be_desc, &utf8_desc, ICVF_HEX_NONID);
    r = engine_call(hex.st, be({0x110000}), 64);
    EXPECT_EQ(r.output, "NI--00NI--11NI--00NI--00");
}

TEST(Utf8Mapping, SurrogatesAndCodesAboveTheRangeHaveNoForm) {
    for (uint32_t code : {0xD800u, 0xDBFFu, 0xDC00u, 0xDFFFu, 0x110000u, 0xFFFFFFFFu}) {
        // The preset value reveals a stray store: a code with no form must return 0 and leave
        // `inc` as it was.
        uint32_t inc = 0x12345678;
        EXPECT_EQ(ucs4_to_utf8_inc(&inc, &code, 4), 0) << std::hex << code;
        EXPECT_EQ(inc, 0x12345678u);
    }
    // A code that has a form returns 4, the size passed in, and `inc` is the code point itself
    // rather than its packed UTF-8 bytes.
    for (uint32_t code : {0u, 0xD7FFu, 0xE000u, 0xFFFFu, 0x10FFFFu}) {
        uint32_t inc = 0;
        EXPECT_EQ(ucs4_to_utf8_inc(&inc, &code, 4), 4);
        EXPECT_EQ(inc, code);
    }
}

} // namespace
