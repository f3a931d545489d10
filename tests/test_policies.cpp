// What the flags make of illegal EUC-KR input, through the loaded module.

#include <gtest/gtest.h>

#include "module_api.h"

namespace {

// 0xB0 can lead a pair but 0x41 cannot follow it, so the two bytes are refused as one sequence: a
// policy consumes both and resumes at 'B'.
const bytes BAD_PAIR = {'A', 0xB0, 0x41, 'B'};
// 0xA2E8 has the form of a pair but no Unicode value; it meets the same policies as a malformed
// pair.
const bytes UNMAPPED = {'A', 0xA2, 0xE8, 'B'};

class IllegalPolicy : public ::testing::TestWithParam<call_case> {};

TEST_P(IllegalPolicy, Outcome) { check_call_case(GetParam()); }

// After the name come flags, input, room in bytes, then the expected result, errno, bytes consumed
// and output. An output code takes four bytes, so escaping two bytes needs 2 * 6 * 4 = 48; with 47
// neither escape is written and neither byte consumed.
const call_case POLICY_CASES[] = {
    {"no flag fails at the pair", 0, BAD_PAIR, 64, FAIL, EILSEQ, 1, ucs4be({'A'})},
    {"drop", ICVF_DROP_ILLEGAL, BAD_PAIR, 64, 0, 0, 4, ucs4be_text("AB")},
    {"one ? for the two-byte sequence", ICVF_SUBST_ILLEGAL, BAD_PAIR, 64, 0, 0, 4,
     ucs4be_text("A?B")},
    {"hex escape, prefix before every byte", ICVF_HEX_ILLEGAL, BAD_PAIR, 64, 0, 0, 4,
     ucs4be_text("AIL--B0IL--41B")},
    {"drop wins over subst", ICVF_DROP_ILLEGAL | ICVF_SUBST_ILLEGAL, BAD_PAIR, 64, 0, 0, 4,
     ucs4be_text("AB")},
    {"drop wins over hex", ICVF_DROP_ILLEGAL | ICVF_HEX_ILLEGAL, BAD_PAIR, 64, 0, 0, 4,
     ucs4be_text("AB")},
    {"subst wins over hex", ICVF_SUBST_ILLEGAL | ICVF_HEX_ILLEGAL, BAD_PAIR, 64, 0, 0, 4,
     ucs4be_text("A?B")},
    {"non-identical flags leave illegal input alone",
     ICVF_DROP_NONID | ICVF_HEX_NONID | ICVF_TRANSLIT, BAD_PAIR, 64, FAIL, EILSEQ, 1,
     ucs4be({'A'})},
    {"pair without a Unicode value fails", 0, UNMAPPED, 64, FAIL, EILSEQ, 1, ucs4be({'A'})},
    {"pair without a Unicode value, escaped", ICVF_HEX_ILLEGAL, UNMAPPED, 64, 0, 0, 4,
     ucs4be_text("AIL--A2IL--E8B")},
    {"upper-case digits", ICVF_HEX_ILLEGAL, {0xFF, 0xAB}, 64, 0, 0, 2,
     ucs4be_text("IL--FFIL--AB")},
    {"escape one byte short of room", ICVF_HEX_ILLEGAL, {0xA2, 0xE8}, 47, FAIL, E2BIG, 0, {}},
    {"escape exactly fits", ICVF_HEX_ILLEGAL, {0xA2, 0xE8}, 48, 0, 0, 2,
     ucs4be_text("IL--A2IL--E8")},
    {"replacement does not fit", ICVF_SUBST_ILLEGAL, BAD_PAIR, 7, FAIL, E2BIG, 1,
     ucs4be({'A'})},
    {"truncated pair is not illegal input, whatever the flags",
     ICVF_DROP_ILLEGAL | ICVF_SUBST_ILLEGAL | ICVF_HEX_ILLEGAL, {'A', 0xB0}, 64, FAIL, EINVAL,
     1, ucs4be({'A'})},
};

INSTANTIATE_TEST_SUITE_P(Table, IllegalPolicy, ::testing::ValuesIn(POLICY_CASES),
                         [](const auto &info) { return "case" + std::to_string(info.index); });

TEST(IllegalPolicy, CharacterLeftByE2bigMeetsTheFlagsOfTheNextCall) {
    handle h(ICVF_SUBST_ILLEGAL);
    // 'A' takes four of the six bytes; the two left cannot hold '?', so the call stops in front of
    // the pair.
    call_result first = iconv_call(h.cd, BAD_PAIR, 6);
    ASSERT_EQ(first.err, E2BIG);
    ASSERT_EQ(first.consumed, 1u);
    // The pair was not consumed, so its policy is chosen afresh: had the first call settled on
    // '?', the escape below could not appear.
    h.state()->flags = ICVF_HEX_ILLEGAL;
    bytes rest(BAD_PAIR.begin() + 1, BAD_PAIR.end());
    call_result second = iconv_call(h.cd, rest, 64);
    EXPECT_EQ(second.result, 0u);
    EXPECT_EQ(cat({first.output, second.output}), ucs4be_text("AIL--B0IL--41B"));
}

} // namespace
