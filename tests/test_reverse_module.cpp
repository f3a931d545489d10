// The reverse module, UCS-4BE in and EUC-KR out, through its entry points:
// the UCS-4 reader, the full reverse mapping, characters EUC-KR lacks under
// every non-identical policy, illegal input, escape restoring, reset,
// one-shot conversion and the binding itself.

#include <gtest/gtest.h>

#include "module_api.h"

namespace {

// Expected EUC-KR output for ASCII strings, one byte a character; ucs4be_text gives the four-byte
// form used for input.
bytes text(const std::string &s) { return bytes(s.begin(), s.end()); }

const bytes BOM = ucs4be({0xFEFF});

class Reverse : public ::testing::TestWithParam<call_case> {};

TEST_P(Reverse, EndsAsExpected) { check_call_case(GetParam()); }

const call_case REVERSE_CASES[] = {
    // The reader and the mapping.
    {"empty input moves nothing", 0, {}, 16, 0, 0, 0, {}},
    {"no output room with input left", 0, ucs4be({'A'}), 0, FAIL, E2BIG, 0, {}},
    {"ASCII and NUL", 0, ucs4be({'A', 0, 0x7F}), 8, 0, 0, 12, {'A', 0, 0x7F}},
    {"Hangul, Hanja, symbols", 0, ucs4be({0xAC00, 0xD79D, 0x4F3D, 0x8A70, 0x3000, 0x20AC, 0xAE}),
     16, 0, 0, 28, {0xB0, 0xA1, 0xC8, 0xFE, 0xCA, 0xA1, 0xFD, 0xFE, 0xA1, 0xA1, 0xA2, 0xE6, 0xA2, 0xE7}},
    {"Hangul filler and the five extra syllables", 0,
     ucs4be({0x3164, 0xB894, 0xC330, 0xC3BC, 0xC4D4, 0xCB2C}), 16, 0, 0, 24,
     {0xA4, 0xD4, 0xC9, 0xFA, 0xC9, 0xFB, 0xC9, 0xFC, 0xC9, 0xFD, 0xC9, 0xFE}},
    {"user-defined area by arithmetic", 0,
     ucs4be({0xF700, 0xF758, 0xF759, 0xF75D, 0xF75E, 0xF7BB}), 16, 0, 0, 24,
     {0xC9, 0xA1, 0xC9, 0xF9, 0xC9, 0xFA, 0xC9, 0xFE, 0xFE, 0xA1, 0xFE, 0xFE}},
    {"byte-order marks are dropped anywhere", 0, cat({BOM, ucs4be({'A'}), BOM, BOM, ucs4be({'B'})}),
     16, 0, 0, 20, {'A', 'B'}},
    {"a mark alone writes nothing", 0, BOM, 16, 0, 0, 4, {}},
    {"the mark in the other byte order is illegal", 0, {0xFF, 0xFE, 0x00, 0x00}, 16, FAIL, EILSEQ,
     0, {}},
    {"surrogate", 0, cat({ucs4be({'A'}), ucs4be({0xD800})}), 16, FAIL, EILSEQ, 4, {'A'}},
    {"U+FFFE", 0, ucs4be({0xFFFE}), 16, FAIL, EILSEQ, 0, {}},
    {"U+FFFF", 0, ucs4be({0xFFFF}), 16, FAIL, EILSEQ, 0, {}},
    {"above 0x7FFFFFFF", 0, {0x80, 0, 0, 0}, 16, FAIL, EILSEQ, 0, {}},
    {"three bytes left", ICVF_DROP_ILLEGAL | ICVF_SUBST_ILLEGAL | ICVF_HEX_ILLEGAL,
     cat({ucs4be({'A'}), {0, 0, 0xAC}}), 16, FAIL, EINVAL, 4, {'A'}},
    {"pair does not fit", 0, ucs4be({'A', 0xAC00}), 2, FAIL, E2BIG, 4, {'A'}},

    // Characters EUC-KR lacks: counted by their four input bytes.
    {"replacement by default", 0, ucs4be({'a', 0xE9, 'b'}), 16, 4, 0, 12, {'a', '?', 'b'}},
    {"two of them count eight", 0, ucs4be({0x1F600, 0xE9}), 16, 8, 0, 8, {'?', '?'}},
    {"U+F7BC and U+F8FF lie outside the rows", 0, ucs4be({0xF7BC, 0xF8FF}), 16, 8, 0, 8,
     {'?', '?'}},
    {"above the BMP, valid UCS-4", 0, ucs4be({0x10000, 0x10FFFF, 0x7FFFFFFF}), 16, 12, 0, 12,
     {'?', '?', '?'}},
    {"letters outside the code table", 0, ucs4be({0x00E0, 0x4DFF}), 16, 8, 0, 8,
     {'?', '?'}},
    {"drop", ICVF_DROP_NONID, ucs4be({'a', 0x1F600, 'b'}), 16, 4, 0, 12, {'a', 'b'}},
    {"hex escape of the unit's four bytes", ICVF_HEX_NONID, ucs4be({0x1F600}), 64, 4, 0, 4,
     text("NI--00NI--01NI--F6NI--00")},
    {"hex escape, every digit in upper case", ICVF_HEX_NONID, ucs4be({0x00ABCDEF}), 64, 4, 0, 4,
     text("NI--00NI--ABNI--CDNI--EF")},
    {"hex escape one byte short of room", ICVF_HEX_NONID, ucs4be({0x1F600}), 23, FAIL, E2BIG, 0,
     {}},
    {"hex escape exactly fits", ICVF_HEX_NONID, ucs4be({0x1F600}), 24, 4, 0, 4,
     text("NI--00NI--01NI--F6NI--00")},
    {"drop wins over hex", ICVF_DROP_NONID | ICVF_HEX_NONID, ucs4be({0xE9}), 16, 4, 0, 4, {}},
    {"drop wins over translit", ICVF_DROP_NONID | ICVF_TRANSLIT, ucs4be({0xE9}), 16, 4, 0, 4, {}},
    {"hex wins over translit", ICVF_HEX_NONID | ICVF_TRANSLIT, ucs4be({0xE9}), 64, 4, 0, 4,
     text("NI--00NI--00NI--00NI--E9")},
    // The library installed beside the module (a module without one:
    // tests/translit/check_translit_install.sh).
    {"translit through the library beside the module", ICVF_TRANSLIT, ucs4be({0xE9}), 16, 4, 0, 4,
     {'e'}},
    {"translit of what the library has nothing for: replacement", ICVF_TRANSLIT, ucs4be({0x1F600}),
     16, 4, 0, 4, {'?'}},
    {"illegal-input flags leave them alone", ICVF_DROP_ILLEGAL | ICVF_SUBST_ILLEGAL | ICVF_HEX_ILLEGAL,
     ucs4be({0xE9}), 16, 4, 0, 4, {'?'}},
    {"replacement does not fit", 0, ucs4be({'a', 0xE9}), 1, FAIL, E2BIG, 4, {'a'}},

    // Illegal input: never counted.
    {"illegal unit dropped", ICVF_DROP_ILLEGAL, ucs4be({'a', 0xD800, 'b'}), 16, 0, 0, 12,
     {'a', 'b'}},
    {"illegal unit replaced", ICVF_SUBST_ILLEGAL, ucs4be({'a', 0xDFFF, 'b'}), 16, 0, 0, 12,
     {'a', '?', 'b'}},
    {"illegal unit escaped, four bytes", ICVF_HEX_ILLEGAL, ucs4be({0xD800}), 64, 0, 0, 4,
     text("IL--00IL--00IL--D8IL--00")},
    {"non-identical flags leave illegal input alone", ICVF_DROP_NONID | ICVF_HEX_NONID,
     ucs4be({0xFFFF}), 64, FAIL, EILSEQ, 0, {}},

    // Escapes in the input, as UCS-4 text, restored as raw bytes.
    {"illegal-input escape", ICVF_UNHEX_ILLEGAL, ucs4be_text("IL--B0"), 16, 0, 0, 24, {0xB0}},
    {"non-identical escape, lower-case digits", ICVF_UNHEX_NONID, ucs4be_text("NI--b0"), 16, 0, 0,
     24, {0xB0}},
    {"the four bytes of a unit come back", ICVF_UNHEX_NONID,
     ucs4be_text("NI--00NI--01NI--F6NI--00"), 16, 0, 0, 96, {0x00, 0x01, 0xF6, 0x00}},
    {"the other prefix is text", ICVF_UNHEX_NONID, ucs4be_text("IL--B0"), 16, 0, 0, 24,
     text("IL--B0")},
};

// Test names may hold only letters, digits and underscores, so the index stands in for the
// descriptive string. A row inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Table, Reverse, ::testing::ValuesIn(REVERSE_CASES),
                         [](const auto &info) { return "case" + std::to_string(info.index); });

TEST(Reverse, OpenBindsUcs4AsSourceAndEuckrAsTarget) {
    const module_api &m = module_api::get();
    handle h;
    // Compares addresses: the state must refer to the module's own encoding objects. Swapping the
    // two would turn the conversion round.
    EXPECT_EQ(h.state()->from_enc, m.ucs4be);
    EXPECT_EQ(h.state()->to_enc, m.euckr);
    EXPECT_NE(h.state()->from_enc_udata, nullptr); // the UCS-4 byte-order word
    EXPECT_EQ(h.state()->to_enc_udata, nullptr);   // EUC-KR keeps none
    EXPECT_EQ(*m.lib_version, 1);
}

// Calls the encoding's function directly, without the engine. The code goes in as a native
// integer, and the pair comes back as lead byte << 8 | trail byte: U+AC00 is 0xB0 0xA1.
TEST(Reverse, ReverseTableIsFull) {
    const module_api &m = module_api::get();
    uint32_t code = 0xAC00, inc = 0;
    EXPECT_EQ(m.euckr->ucs4_to_inc(&inc, &code, 4), 4);
    EXPECT_EQ(inc, 0xB0A1u);
}

// The module that only reads EUC-KR carries the placeholder reverse table.
TEST(Reverse, FirstModuleKeepsItsPlaceholderTable) {
    const module_api first = module_api::load(ICV_FIRST_MODULE_PATH);
    // A value no pair can have, so that a failed lookup can be seen to leave the result untouched.
    // It is set once, since a failure must not change it for the next round.
    uint32_t inc = 0xEEEEEEEE;
    // One Hangul syllable, one symbol and one Hanja, which the full reverse module does map.
    for (uint32_t code : {0xAC00u, 0x3000u, 0x4F3Du}) {
        EXPECT_LE(first.euckr->ucs4_to_inc(&inc, &code, 4), 0) << code;
        EXPECT_EQ(inc, 0xEEEEEEEEu);
    }
    // Offset 0x59 from U+F700 lies in the first row, and 0xA1 + 0x59 = 0xFA gives the trail byte
    // after 0xC9.
    uint32_t code = 0xF759; // the arithmetic needs no table
    EXPECT_EQ(first.euckr->ucs4_to_inc(&inc, &code, 4), 4);
    EXPECT_EQ(inc, 0xC9FAu);
}

// Codes are held as characters, not as input bytes: 12 bytes of UCS-4 come in, and the flush
// writes three bytes of EUC-KR.
TEST(Reverse, PendingEscapeCodesAreWrittenAsEuckrByAReset) {
    handle h(ICVF_UNHEX_ILLEGAL);
    call_result r = iconv_call(h.cd, ucs4be_text("IL-"), 16);
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.consumed, 12u);
    EXPECT_TRUE(r.output.empty());
    // The flush that fails must leave the codes pending, or the next one would have nothing to
    // write.
    EXPECT_EQ(flush_call(h.cd, 2).err, E2BIG); // three bytes of room needed
    call_result reset = flush_call(h.cd, 3);
    EXPECT_EQ(reset.result, 0u);
    EXPECT_EQ(reset.output, text("IL-"));
}

TEST(Reverse, EscapeCutInsideAUnitCompletesInTheNextCall) {
    handle h(ICVF_UNHEX_ILLEGAL);
    bytes all = ucs4be_text("IL--B0");
    // The cut at byte 6 falls after the whole unit "I" and two of the four bytes of "L".
    bytes head(all.begin(), all.begin() + 6), tail(all.begin() + 6, all.end());
    call_result first = iconv_call(h.cd, head, 16);
    EXPECT_EQ(first.result, FAIL);
    EXPECT_EQ(first.err, EINVAL);
    EXPECT_EQ(first.consumed, 4u); // "I" pending, half of "L" left to the caller
    EXPECT_TRUE(first.output.empty());
    // Starts at byte 4, not at the cut: the handle keeps whole codes only, so the caller must hand
    // over the two unread bytes of "L" again.
    bytes rest(all.begin() + 4, all.end());
    call_result second = iconv_call(h.cd, rest, 16);
    // The "I" held since the first call joins "L--B0" to complete the escape, which becomes a
    // single byte.
    EXPECT_EQ(second.result, 0u);
    EXPECT_EQ(second.output, bytes{0xB0});
}

// Without ICVF_SKIP_NUL the conversion stops in front of a NUL and leaves it unread: of 12 bytes,
// 8 remain. A unit cut short at the end takes the replacement under ICVF_SUBST_ILLEGAL, whereas on
// an open handle it is EINVAL whatever the flags.
TEST(Reverse, OneShotConversion) {
    const module_api &m = module_api::get();
    struct {
        bytes input;
        int flags;
        size_t result, in_left;
        bytes output;
    } cases[] = {
        {ucs4be({'A', 0, 'B'}), 0, 0, 8, {'A'}},
        {ucs4be({'A', 0, 'B'}), ICVF_SKIP_NUL, 0, 0, {'A', 'B'}},
        {ucs4be({0x1F600, 0xAC00}), 0, 4, 0, {'?', 0xB0, 0xA1}},
        {cat({ucs4be({'A'}), {0, 0}}), ICVF_SUBST_ILLEGAL, 0, 0, {'A', '?'}},
        {cat({ucs4be({'A'}), {0, 0}}), 0, FAIL, 2, {'A'}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        char out[64];
        size_t in_len = c.input.size(), out_len = sizeof out;
        // This entry point takes the buffers by value and updates only the two lengths, so the
        // output's size is the buffer size less the room left.
        size_t r = m.iconvstr(reinterpret_cast<const char *>(c.input.data()), &in_len, out,
                              &out_len, c.flags);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(in_len, c.in_left);
        EXPECT_EQ(bytes(out, out + (sizeof out - out_len)), c.output);
    }
}

// The same module built with the tests' transliteration library.
TEST(Reverse, TransliterationThroughTheLibrary) {
    const module_api m = module_api::load(ICV_TRANSLIT_MODULE_PATH);
    // U+10041 becomes two codes, "AE", written together or not at all: with room for 2, 'a' takes
    // one byte and the other stays empty. An empty transliteration is a valid answer and drops the
    // character; having none, one too long, or one with a code EUC-KR lacks falls back to '?'. The
    // result counts four in each of these cases except where the room runs out.
    const call_case cases[] = {
        {"two codes", ICVF_TRANSLIT, ucs4be({'a', 0x10041, 'b'}), 16, 4, 0, 12, {'a', 'A', 'E', 'b'}},
        {"the library has none", ICVF_TRANSLIT, ucs4be({0x10042}), 16, 4, 0, 4, {'?'}},
        {"empty: dropped, still counted", ICVF_TRANSLIT, ucs4be({0x10043}), 16, 4, 0, 4, {}},
        {"a code EUC-KR lacks in it", ICVF_TRANSLIT, ucs4be({0x10044}), 16, 4, 0, 4, {'?'}},
        {"longer than its buffer", ICVF_TRANSLIT, ucs4be({0x10045}), 16, 4, 0, 4, {'?'}},
        {"does not fit", ICVF_TRANSLIT, ucs4be({'a', 0x10041}), 2, FAIL, E2BIG, 4, {'a'}},
        {"flag clear: replacement", 0, ucs4be({0x10041}), 16, 4, 0, 4, {'?'}},
    };
    for (const call_case &c : cases) {
        SCOPED_TRACE(c.what);
        // The second argument runs the row on the module loaded above, the one built with the
        // library; the main table expects '?' for the same flag.
        check_call_case(c, m);
    }
}

} // namespace
