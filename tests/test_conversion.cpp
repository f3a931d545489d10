// Conversion calls through the loaded module: where pointers stop, what is
// written and what errno says, for every way a call can end.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "module_api.h"

namespace {

// Runs conversions through a loaded module and checks, after a call, the return value, errno, the
// input consumed and the bytes written. The table rows go to check_call_case one at a time, each
// as a test of its own. The tests after the table call iconv themselves, for what a single row
// cannot say: resuming on the same handle, a null handle, and a whole text read from a file.
// Output is big-endian UCS-4, so a character needs four bytes of room.
class Conversion : public ::testing::TestWithParam<call_case> {};

TEST_P(Conversion, EndsAsExpected) { check_call_case(GetParam()); }

// After the name and flags, a row gives the input and the output room, then the expected result,
// errno, bytes consumed and output. Where the pair does not fit, 'A' takes 4 of the 7 bytes and
// the 3 left cannot hold U+AC00, so consumed stays at 1, before the pair.
const call_case CONVERSION_CASES[] = {
    {"empty input moves nothing", 0, {}, 16, 0, 0, 0, {}},
    {"no output room with input left", 0, {'A'}, 0, FAIL, E2BIG, 0, {}},
    {"ASCII", 0, {'A', 'z', 0x7F}, 12, 0, 0, 3, ucs4be({'A', 'z', 0x7F})},
    {"NUL is a character", 0, {'A', 0, 'B'}, 12, 0, 0, 3, ucs4be({'A', 0, 'B'})},
    {"second letter does not fit", 0, {'A', 'B'}, 7, FAIL, E2BIG, 1, ucs4be({'A'})},
    {"room used up exactly with input left", 0, {'A', 'B'}, 4, FAIL, E2BIG, 1, ucs4be({'A'})},
    {"last character fills the room", 0, {'A', 0xB0, 0xA1}, 8, 0, 0, 3, ucs4be({'A', 0xAC00})},
    {"pair does not fit", 0, {'A', 0xB0, 0xA1}, 7, FAIL, E2BIG, 1, ucs4be({'A'})},
    {"lone lead byte at the end", 0, {'A', 0xB0}, 16, FAIL, EINVAL, 1, ucs4be({'A'})},
    {"lone 0xFF at the end is truncated, not illegal", 0, {0xFF}, 16, FAIL, EINVAL, 0, {}},
    {"bad trail byte", 0, {'A', 0xB0, 0x41, 'B'}, 16, FAIL, EILSEQ, 1, ucs4be({'A'})},
    {"bad lead byte swallows an ASCII trail", 0, {0x80, 0x41}, 16, FAIL, EILSEQ, 0, {}},
    {"pair without a Unicode value", 0, {'A', 0xA2, 0xE8}, 16, FAIL, EILSEQ, 1, ucs4be({'A'})},
    {"empty row", 0, {0xAD, 0xA1}, 16, FAIL, EILSEQ, 0, {}},
    {"Hangul, Hanja and symbols", 0,
     {0xB0, 0xA1, 0xC8, 0xFE, 0xCA, 0xA1, 0xFD, 0xFE, 0xA1, 0xA1, 0xA2, 0xE6},
     24, 0, 0, 12, ucs4be({0xAC00, 0xD79D, 0x4F3D, 0x8A70, 0x3000, 0x20AC})},
    {"user-defined rows", 0, {0xC9, 0xA1, 0xC9, 0xF9, 0xC9, 0xFA, 0xFE, 0xA1, 0xFE, 0xFE},
     20, 0, 0, 10, ucs4be({0xF700, 0xF758, 0xB894, 0xF75E, 0xF7BB})},
};

INSTANTIATE_TEST_SUITE_P(Table, Conversion, ::testing::ValuesIn(CONVERSION_CASES),
                         [](const auto &info) { return "case" + std::to_string(info.index); });

TEST(Conversion, FailedCharacterIsMetAgainWithMoreRoom) {
    handle h;
    bytes input = {'A', 0xB0, 0xA1, 'B'};
    call_result first = iconv_call(h.cd, input, 6);
    ASSERT_EQ(first.err, E2BIG);
    // 'A' used 4 of the 6 bytes, so consumed is 1 and the rest begins at 0xB0, the lead byte of
    // the pair that did not fit.
    bytes rest(input.begin() + (long)first.consumed, input.end());
    call_result second = iconv_call(h.cd, rest, 64);
    EXPECT_EQ(second.result, 0u);
    EXPECT_EQ(cat({first.output, second.output}), ucs4be({'A', 0xAC00, 'B'}));
}

TEST(Conversion, NullHandleIsEbadf) {
    const module_api &m = module_api::get();
    const char *in = "A";
    size_t in_left = 1;
    char out[8], *o = out;
    size_t o_left = sizeof out;
    // Cleared first, so that an EBADF left by an earlier call cannot pass for this one's.
    errno = 0;
    EXPECT_EQ(m.iconv(nullptr, &in, &in_left, &o, &o_left), FAIL);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(in_left, 1u);
}

TEST(Conversion, KoreanProseFixture) {
    auto slurp = [](const char *path) {
        std::ifstream f(path, std::ios::binary);
        return bytes(std::istreambuf_iterator<char>(f), {});
    };
    bytes input = slurp(ICV_SOURCE_DIR "/samples/korean.euckr.txt");
    bytes expected = slurp(ICV_SOURCE_DIR "/tests/fixtures/korean.ucs4be");
    // A file that cannot be opened slurps as empty, and two empty buffers would compare equal
    // below.
    ASSERT_FALSE(input.empty());
    handle h;
    call_result r = iconv_call(h.cd, input, expected.size()); // exact room
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.consumed, input.size());
    EXPECT_EQ(r.output, expected);
    EXPECT_FALSE(r.overrun);
}

} // namespace
