// The engine over the tests' own encodings: characters the target cannot
// represent, transliteration, a direct hook, and one descriptor on both
// sides.  This build loads the tests' transliteration library.

#include <errno.h>
#include <gtest/gtest.h>

#include "codec_rows.h"
#include "test_encodings.h"

namespace {

// Runs the engine on small inputs in the tests' t8 encoding, mostly towards narrow, and compares
// the result, errno and output with literal values. An engine_state is built from a source and a
// target descriptor, optionally with flags and a direct hook, and engine_call then makes one
// conversion on its st with a given output room. The table covers what happens to characters
// narrow lacks and how the flags rank against each other. The later tests cover the hook, a
// descriptor paired with itself, the count across calls, and the loaded library on which the
// transliteration rows depend.
const size_t FAIL = (size_t)-1;

// t8 "\xFE\x41" is U+10041, which narrow cannot represent.
std::string t8(uint32_t low) { return std::string("\xFE") + (char)low; }

class NonIdentical : public ::testing::TestWithParam<call_row> {};

// The transliteration rows need the library loaded
// (Engine.OpenLoadsTheTransliterationLibrary).
TEST_P(NonIdentical, Outcome) { expect_call_row(&t8_desc, &narrow_desc, GetParam()); }

const call_row NON_IDENTICAL_CASES[] = {
    {"replacement, counted by bytes", 0, "a" + t8(0x41) + "b", 2, 0, 4, "a?b", 16},
    {"two characters count four", 0, t8(0x41) + t8(0x42), 4, 0, 4, "??", 16},
    {"drop, still counted", ICVF_DROP_NONID, "a" + t8(0x41) + "b", 2, 0, 4, "ab", 16},
    {"hex escape of the bytes", ICVF_HEX_NONID, "a" + t8(0x41), 2, 0, 3, "aNI--FENI--41", 64},
    {"drop wins over hex", ICVF_DROP_NONID | ICVF_HEX_NONID, t8(0x41), 2, 0, 2, "", 16},
    {"drop wins over translit", ICVF_DROP_NONID | ICVF_TRANSLIT, t8(0x41), 2, 0, 2, "", 16},
    {"hex wins over translit", ICVF_HEX_NONID | ICVF_TRANSLIT, t8(0x41), 2, 0, 2, "NI--FENI--41",
     64},
    {"illegal-input flags do not apply", ICVF_SUBST_ILLEGAL | ICVF_HEX_ILLEGAL | ICVF_DROP_ILLEGAL,
     t8(0x41), 2, 0, 2, "?", 16},
    {"transliteration", ICVF_TRANSLIT, "a" + t8(0x41) + "b", 2, 0, 4, "aAEb", 16},
    {"library has none: replacement", ICVF_TRANSLIT, t8(0x42), 2, 0, 2, "?", 16},
    {"empty transliteration drops, still counted", ICVF_TRANSLIT, "a" + t8(0x43) + "b", 2, 0, 4,
     "ab", 16},
    {"transliteration the target cannot fully represent", ICVF_TRANSLIT, t8(0x44), 2, 0, 2, "?",
     16},
    {"transliteration longer than its buffer", ICVF_TRANSLIT, t8(0x45), 2, 0, 2, "?", 16},
    {"transliteration does not fit", ICVF_TRANSLIT, "a" + t8(0x41), FAIL, E2BIG, 1, "a", 2},
    {"replacement does not fit", 0, "a" + t8(0x41), FAIL, E2BIG, 1, "a", 1},
    {"source character without UCS-4 value is illegal", 0, "a\xFD", FAIL, EILSEQ, 1, "a", 16},
    {"... and escaped as illegal", ICVF_HEX_ILLEGAL, "a\xFD", 0, 0, 2, "aIL--FD", 16},
    {"illegal source byte", ICVF_SUBST_ILLEGAL,
     "a\xFF"
     "b",
     0, 0, 3, "a?b", 16},
    {"truncated source character", ICVF_SUBST_ILLEGAL, "a\xFE", FAIL, EINVAL, 1, "a", 16},
};

INSTANTIATE_TEST_SUITE_P(Table, NonIdentical, ::testing::ValuesIn(NON_IDENTICAL_CASES),
                         [](const auto &info) { return "case" + std::to_string(info.index); });

// The hook's return value picks the path: -1 takes the illegal-input path and its flags, 0 the
// non-identical path and its flags. A 'y' is one source byte and so counts 1, where a two-byte t8
// character counts 2.
TEST(DirectHook, ReplacesTheMappingSlots) {
    const struct {
        uint32_t flags;
        std::string input;
        size_t result;
        int err;
        std::string output;
    } cases[] = {
        {0, "ab", 0, 0, "ab"},
        {0, "axb", FAIL, EILSEQ, "a"},                    // -1: illegal input
        {ICVF_SUBST_ILLEGAL, "axb", 0, 0, "a?b"},
        {0, "ayb", 1, 0, "a?b"},                          // 0: non-identical, counted
        {ICVF_HEX_NONID, "ay", 1, 0, "aNI--79"},
        {ICVF_TRANSLIT, "ay", 1, 0, "a?"},                // the library has nothing for 'y'
        {0, "\xFD", 0, 0, "\xFD"},                        // the hook, not t8_to_ucs4, decides
    };
    for (const auto &c : cases) {
        engine_state e(&t8_desc, &narrow_desc, c.flags, t8_narrow_direct);
        engine_result r = engine_call(e.st, c.input, 16);
        SCOPED_TRACE(c.input);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.output, c.output);
    }
}

// The same two characters towards narrow would give EILSEQ for 0xFD and a count of 2 for U+10041.
// Here both pass unchanged and the count is 0.
TEST(SameDescriptor, IncsPassWithoutMapping) {
    engine_state e(&t8_desc, &t8_desc);
    // 0xFD has no UCS-4 value and U+10041 would be non-identical elsewhere.
    engine_result r = engine_call(e.st, "a\xFD" + t8(0x41), 16);
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.output, "a\xFD" + t8(0x41));
}

// Both calls use one engine state, so a count kept in it from the first call would show up as 2 in
// the second.
TEST(Engine, CountStartsAfreshEachCall) {
    engine_state e(&t8_desc, &narrow_desc);
    EXPECT_EQ(engine_call(e.st, t8(0x41), 16).result, 2u);
    EXPECT_EQ(engine_call(e.st, "abc", 16).result, 0u);
}

TEST(Engine, OpenLoadsTheTransliterationLibrary) {
    engine_state e(&t8_desc, &narrow_desc);
    EXPECT_NE(e.st->translit_lib, nullptr);
    EXPECT_NE(e.st->translit_fn, nullptr);
}

} // namespace
