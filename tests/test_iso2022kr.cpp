// ISO-2022-KR at the byte level, with literal expected bytes: the shift
// state on input (carried across calls, left as it was by a character that
// fails), the writer's shifts, the closing SI of a flush, and the target's
// shift state around a write that does not fit.  The comparison with
// CPython's codec is in cpython/test_iso2022kr.py.

#include <errno.h>
#include <gtest/gtest.h>

#include "codec_rows.h"
#include "iso2022kr.h"
#include "test_encodings.h"
#include "ucs4be.h"
#include "utf8.h"

namespace {

const size_t FAIL = (size_t)-1;

#define DESIG "\x1B$)C"
#define SO "\x0E"
#define SI "\x0F"
// 가 (KS X 1001 0x3021), 나 (0x332A), € (0x2266), ¡ (0x222E), in UTF-8.
#define GA "\xEA\xB0\x80"
#define NA "\xEB\x82\x98"

class Iso2022krReader : public ::testing::TestWithParam<call_row> {};

TEST_P(Iso2022krReader, ToUtf8) { expect_call_row(&iso2022kr_desc, &utf8_desc, GetParam()); }

const uint32_t S = ICVF_SUBST_ILLEGAL;

const call_row ISO2022KR_READER_CASES[] = {
    {"designator, shifted pairs, back to ASCII", 0, DESIG SO "0!3*" SI "a", 0, 0, 11, GA NA "a"},
    {"ASCII alone, no designator needed", 0, "ab\r\n", 0, 0, 4, "ab\r\n"},
    {"SO without a designator still shifts", 0, SO "0!" SI, 0, 0, 4, GA},
    {"a designator anywhere is used up, the shift stays", 0, SO "0!" DESIG "3*" SI DESIG "x", 0, 0,
     15, GA NA "x"},
    {"repeated shifts", 0, SO SO "0!" SI SI "a" SO SI, 0, 0, 9, GA "a"},
    {"user-defined row as this project's EUC-KR maps it", 0, SO "I!" SI, 0, 0, 4,
     "\xEF\x9C\x80"}, // 0xC9A1 -> U+F700
    {"shifted pair without a mapping is one illegal sequence of two bytes", S, SO "\"h0!" SI, 0, 0,
     6, "?" GA},
    {"a pair cut by the end of the input", 0, "a" SO "0", FAIL, EINVAL, 2, "a"},
    {"a designator cut by the end of the input", 0,
     "a"
     "\x1B$)",
     FAIL, EINVAL, 1, "a"},
    {"a broken designator is the bytes that matched", S, "\x1B$(C", 0, 0, 4, "?(C"},
    {"a lone ESC", S,
     "a\x1B"
     "b",
     0, 0, 3, "a?b"},
    {"a line end in the shifted state is illegal, the shift stays", S, SO "0!\n0!" SI, 0, 0, 7,
     GA "?" GA},
    {"space and DEL cannot start a pair", S,
     SO " \x7F"
        "0!" SI,
     0, 0, 6, "??" GA},
    {"a bad second byte is not swallowed: SI keeps its meaning", S, SO "0" SI "a", 0, 0, 4, "?a"},
    {"a pair's second byte 0x80 is illegal alone", S, SO "0\x80!!" SI, 0, 0, 6, "??\xE3\x80\x80"},
    {"bytes from 0x80 are illegal unshifted", S, "\x80\xB0\xA1", 0, 0, 3, "???"},
    {"illegal input stops the call at its first byte", 0, SO "0!\n", FAIL, EILSEQ, 3, GA},
    {"an escape broken by SO: the shift waits for its own turn", ICVF_UNHEX_ILLEGAL,
     "IL" SO "0!" SI, 0, 0, 6, "IL" GA},
    {"hex escapes are read in ASCII", ICVF_HEX_ILLEGAL, SO "0!" SI "\xB0", 0, 0, 5, GA "IL--B0"},
};
INSTANTIATE_TEST_SUITE_P(Table, Iso2022krReader, ::testing::ValuesIn(ISO2022KR_READER_CASES),
                         [](const auto &info) { return std::to_string(info.index); });

// Each call converts what it can and leaves the rest; the shift state the
// source reached travels to the next call.
std::string read_in_calls(const std::vector<std::string> &pieces, uint32_t flags = 0) {
    engine_state e(&iso2022kr_desc, &utf8_desc, flags);
    std::string out, pending;
    for (const std::string &piece : pieces) {
        pending += piece;
        engine_result r = engine_call(e.st, pending, 256);
        EXPECT_TRUE(r.result != FAIL || r.err == EINVAL) << r.err;
        out += r.output;
        pending.erase(0, r.consumed);
    }
    EXPECT_EQ(pending, "");
    return out;
}

TEST(Iso2022krReader, ShiftAtTheEndOfOneCallCarriesOver) {
    EXPECT_EQ(read_in_calls({DESIG SO, "0!" SI}), GA);
    EXPECT_EQ(read_in_calls({SO "0!" SI, "0!"}), GA "0!");
}

TEST(Iso2022krReader, EverySplitPointGivesWhatOneCallGives) {
    const std::string text = "a" DESIG SO "0!3*" SI " b\r\n" SO "0!" SI SO DESIG "3*" SI "\n";
    const std::string whole = read_in_calls({text});
    ASSERT_EQ(whole, "a" GA NA " b\r\n" GA NA "\n");
    for (size_t cut = 0; cut <= text.size(); ++cut)
        EXPECT_EQ(read_in_calls({text.substr(0, cut), text.substr(cut)}), whole) << cut;
}

// A character that does not fit is met again by the next call in the shift
// state it was read in.
TEST(Iso2022krReader, CharacterThatDoesNotFitLeavesTheShiftState) {
    engine_state e(&iso2022kr_desc, &utf8_desc);
    const std::string text = SO "0!" SI "a" SO "3*" SI;
    std::string out, pending = text;
    for (size_t room : {3, 1, 2, 3, 3}) {
        engine_result r = engine_call(e.st, pending, room);
        out += r.output;
        pending.erase(0, r.consumed);
    }
    EXPECT_EQ(pending, "");
    EXPECT_EQ(out, GA "a" NA);
}

TEST(Iso2022krReader, ResetReturnsToAscii) {
    engine_state e(&iso2022kr_desc, &utf8_desc);
    EXPECT_EQ(engine_call(e.st, SO "0!", 16).output, GA);
    unsigned char buf[4];
    unsigned char *o = buf;
    size_t left = sizeof buf;
    EXPECT_EQ(_generic_iconv(e.st, nullptr, nullptr, &o, &left), 0u);
    EXPECT_EQ(left, sizeof buf); // a source writes nothing at a reset
    EXPECT_EQ(engine_call(e.st, "0!", 16).output, "0!");
}

struct flushed_write_case {
    const char *what;
    std::string utf8;
    std::string iso; // after the conversion call and a flush
    friend void PrintTo(const flushed_write_case &c, std::ostream *os) { *os << c.what; }
};

class Iso2022krWriter : public ::testing::TestWithParam<flushed_write_case> {};

std::string write_and_flush(generic_state *st, const std::string &utf8) {
    engine_result r = engine_call(st, utf8, 1024);
    EXPECT_NE(r.result, FAIL);
    EXPECT_EQ(r.consumed, utf8.size());
    unsigned char buf[16];
    unsigned char *o = buf;
    size_t left = sizeof buf;
    EXPECT_EQ(_generic_iconv(st, nullptr, nullptr, &o, &left), 0u);
    return r.output + std::string(reinterpret_cast<char *>(buf), sizeof buf - left);
}

TEST_P(Iso2022krWriter, FromUtf8) {
    engine_state e(&utf8_desc, &iso2022kr_desc);
    EXPECT_EQ(write_and_flush(e.st, GetParam().utf8), GetParam().iso);
}

const flushed_write_case ISO2022KR_WRITER_CASES[] = {
    {"ASCII only: no designator, no shifts", "ab\r\n", "ab\r\n"},
    {"empty", "", ""},
    {"one run, closed by the flush", GA NA, DESIG SO "0!3*" SI},
    {"the designator once, SI before ASCII, SO again", GA "a" NA, DESIG SO "0!" SI "a" SO "3*" SI},
    {"SI before a line end, none after", GA "\r\n" NA "\n", DESIG SO "0!" SI "\r\n" SO "3*" SI "\n"},
    {"symbols", "\xE2\x82\xAC\xC2\xA1", DESIG SO "\"f\"." SI},
    {"the user-defined rows", "\xEF\x9C\x80", DESIG SO "I!" SI},
};
INSTANTIATE_TEST_SUITE_P(Table, Iso2022krWriter, ::testing::ValuesIn(ISO2022KR_WRITER_CASES),
                         [](const auto &info) { return std::to_string(info.index); });

TEST(Iso2022krWriter, ShiftAndDesignatorControlsHaveNoForm) {
    engine_state e(&utf8_desc, &iso2022kr_desc);
    engine_result r = engine_call(e.st, "a" SO SI "\x1B" "b", 16);
    EXPECT_EQ(r.result, 3u);
    EXPECT_EQ(r.output, "a???b");
}

TEST(Iso2022krWriter, AfterAFlushTheDesignatorComesAgain) {
    engine_state e(&utf8_desc, &iso2022kr_desc);
    EXPECT_EQ(write_and_flush(e.st, GA), DESIG SO "0!" SI);
    EXPECT_EQ(write_and_flush(e.st, GA), DESIG SO "0!" SI);
}

// The closing SI needs one byte: a flush with less fails with E2BIG, writes
// nothing and keeps the output shifted, so the next flush writes it.
TEST(Iso2022krWriter, FlushWithLittleRoom) {
    for (size_t room : {0, 1, 2}) {
        engine_state e(&utf8_desc, &iso2022kr_desc);
        ASSERT_EQ(engine_call(e.st, GA, 64).output, DESIG SO "0!");
        unsigned char buf[2] = {0xAA, 0xAA};
        unsigned char *o = buf;
        size_t left = room;
        size_t r = _generic_iconv(e.st, nullptr, nullptr, &o, &left);
        if (room == 0) {
            EXPECT_EQ(r, FAIL);
            EXPECT_EQ(errno, E2BIG);
            EXPECT_EQ(o, buf);
            left = 1;
            r = _generic_iconv(e.st, nullptr, nullptr, &o, &left);
        }
        EXPECT_EQ(r, 0u) << room;
        EXPECT_EQ(o, buf + 1) << room;
        EXPECT_EQ(buf[0], 0x0F);
        EXPECT_EQ(buf[1], 0xAA);
        // Back in the initial state: nothing more to close.
        left = 2;
        o = buf;
        EXPECT_EQ(_generic_iconv(e.st, nullptr, nullptr, &o, &left), 0u);
        EXPECT_EQ(o, buf);
    }
}

// A replacement of several incs that does not fit must leave the output's
// shift state where it was: its SI was taken back with it.
TEST(Iso2022krWriter, EscapeThatDoesNotFitLeavesTheShiftState) {
    for (uint32_t flags : {ICVF_HEX_ILLEGAL, ICVF_HEX_NONID}) {
        const std::string text = flags == ICVF_HEX_ILLEGAL ? GA "\xFF" NA : GA "\xC3\x80" NA;
        const std::string whole = flags == ICVF_HEX_ILLEGAL
                                      ? DESIG SO "0!" SI "IL--FF" SO "3*" SI
                                      : DESIG SO "0!" SI "NI--C3NI--80" SO "3*" SI;
        for (size_t first_room = 7; first_room < 7 + 7; ++first_room) {
            engine_state e(&utf8_desc, &iso2022kr_desc, flags);
            engine_result r = engine_call(e.st, text, first_room);
            EXPECT_EQ(r.err, E2BIG);
            EXPECT_EQ(r.output, DESIG SO "0!");
            std::string out = r.output + write_and_flush(e.st, text.substr(r.consumed));
            EXPECT_EQ(out, whole) << first_room;
        }
    }
}

TEST(Iso2022krWriter, PendingEscapeCodesFlushedInAscii) {
    // "IL-" waits as a possible escape; the flush writes it after an SI.
    engine_state e(&utf8_desc, &iso2022kr_desc, ICVF_UNHEX_ILLEGAL);
    EXPECT_EQ(engine_call(e.st, GA "IL-", 64).output, DESIG SO "0!");
    unsigned char buf[8];
    for (size_t room : {3, 4}) {
        unsigned char *o = buf;
        size_t left = room;
        size_t r = _generic_iconv(e.st, nullptr, nullptr, &o, &left);
        if (room == 3) {
            EXPECT_EQ(r, FAIL);
            EXPECT_EQ(o, buf);
        } else {
            EXPECT_EQ(r, 0u);
            EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), (size_t)(o - buf)), SI "IL-");
        }
    }
}

// Bytes restored from "IL--XX" and "NI--XX" stand for themselves, so the
// output returns to ASCII (SI) before them, as a flush would; the next pair
// shifts in again.  Each case is written from UTF-8 and from UCS-4BE, in
// one call and a flush.
struct restore_case {
    const char *what;
    uint32_t flags;
    std::string utf8;
    std::string iso;
    friend void PrintTo(const restore_case &c, std::ostream *os) { *os << c.what; }
};

// The UCS-4BE form of valid UTF-8 text.
std::string ucs4be_of(const std::string &utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char b = (unsigned char)utf8[i];
        int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        uint32_t code = len == 1 ? b : b & (0x7F >> len);
        for (int k = 1; k < len; ++k)
            code = code << 6 | ((unsigned char)utf8[i + (size_t)k] & 0x3F);
        for (int shift = 24; shift >= 0; shift -= 8)
            out += (char)(code >> shift);
        i += (size_t)len;
    }
    return out;
}

const enc_desc *const RESTORE_SOURCES[] = {&utf8_desc, &ucs4be_desc};

std::string source_text(const enc_desc *from, const std::string &utf8) {
    return from == &utf8_desc ? utf8 : ucs4be_of(utf8);
}

class Iso2022krRestored : public ::testing::TestWithParam<restore_case> {};

TEST_P(Iso2022krRestored, WrittenUnshifted) {
    const restore_case &c = GetParam();
    for (const enc_desc *from : RESTORE_SOURCES) {
        engine_state e(from, &iso2022kr_desc, c.flags);
        EXPECT_EQ(write_and_flush(e.st, source_text(from, c.utf8)), c.iso)
            << (from == &utf8_desc ? "from UTF-8" : "from UCS-4BE");
    }
}

const uint32_t UNHEX = ICVF_UNHEX_ILLEGAL | ICVF_UNHEX_NONID;

const restore_case RESTORE_CASES[] = {
    {"right after a shifted pair", ICVF_UNHEX_ILLEGAL, GA "IL--41" NA,
     DESIG SO "0!" SI "A" SO "3*" SI},
    {"a non-identical escape likewise", ICVF_UNHEX_NONID, GA "NI--41" NA,
     DESIG SO "0!" SI "A" SO "3*" SI},
    {"several in a row: one SI before the first", UNHEX, GA "IL--41NI--42IL--0a" NA,
     DESIG SO "0!" SI "AB\n" SO "3*" SI},
    {"last before the flush, which then has nothing to close", ICVF_UNHEX_ILLEGAL, GA "IL--41",
     DESIG SO "0!" SI "A"},
    {"unshifted already: no SI", ICVF_UNHEX_ILLEGAL, "aIL--41" GA, "aA" DESIG SO "0!" SI},
    {"first in the text", ICVF_UNHEX_ILLEGAL, "IL--41" GA "IL--42",
     "A" DESIG SO "0!" SI "B"},
    {"between pairs of one run", ICVF_UNHEX_ILLEGAL, GA NA "IL--20" GA NA,
     DESIG SO "0!3*" SI " " SO "0!3*" SI},
    {"a byte from 0x80 is restored raw too", ICVF_UNHEX_ILLEGAL, GA "IL--B0",
     DESIG SO "0!" SI "\xB0"},
    {"the other prefix stays text", ICVF_UNHEX_ILLEGAL, GA "NI--41" NA,
     DESIG SO "0!" SI "NI--41" SO "3*" SI},
};
INSTANTIATE_TEST_SUITE_P(Table, Iso2022krRestored, ::testing::ValuesIn(RESTORE_CASES),
                         [](const auto &info) { return std::to_string(info.index); });

// The SI and the byte need two bytes of room while the output is shifted,
// one otherwise: with less, the call fails with E2BIG, uses nothing of the
// escape and leaves the output shifted, so the next call writes both.
TEST(Iso2022krRestored, SiAndByteLandTogether) {
    for (const enc_desc *from : RESTORE_SOURCES) {
        engine_state e(from, &iso2022kr_desc, ICVF_UNHEX_ILLEGAL);
        ASSERT_EQ(engine_call(e.st, source_text(from, GA), 64).output, DESIG SO "0!");
        const std::string rest = source_text(from, "IL--41" NA);
        engine_result tight = engine_call(e.st, rest, 1);
        EXPECT_EQ(tight.result, FAIL);
        EXPECT_EQ(tight.err, E2BIG);
        EXPECT_EQ(tight.consumed, 0u);
        EXPECT_EQ(tight.output, "");
        EXPECT_EQ(e.st->esc_buf_len, 0);
        EXPECT_TRUE(static_cast<iso2022kr_udata *>(e.st->to_enc_udata)->now.shifted);
        engine_result two = engine_call(e.st, rest, 2);
        EXPECT_EQ(two.err, E2BIG); // the pair after it needs SO as well
        EXPECT_EQ(two.output, SI "A");
        EXPECT_EQ(write_and_flush(e.st, rest.substr(two.consumed)), SO "3*" SI);
    }
}

// Codes of the escape pending from an earlier call stay pending when the SI
// and the byte do not fit.
TEST(Iso2022krRestored, PendingEscapeWaitsForRoom) {
    for (const enc_desc *from : RESTORE_SOURCES) {
        engine_state e(from, &iso2022kr_desc, ICVF_UNHEX_ILLEGAL);
        engine_result first = engine_call(e.st, source_text(from, GA "IL-"), 64);
        ASSERT_EQ(first.result, 0u);
        ASSERT_EQ(first.output, DESIG SO "0!");
        ASSERT_EQ(e.st->esc_buf_len, 3);
        const std::string rest = source_text(from, "-41");
        engine_result tight = engine_call(e.st, rest, 1);
        EXPECT_EQ(tight.err, E2BIG);
        EXPECT_EQ(tight.consumed, 0u);
        EXPECT_EQ(tight.output, "");
        EXPECT_EQ(e.st->esc_buf_len, 3);
        engine_result roomy = engine_call(e.st, rest, 2);
        EXPECT_EQ(roomy.result, 0u);
        EXPECT_EQ(roomy.consumed, rest.size());
        EXPECT_EQ(roomy.output, SI "A");
    }
}

// Converts in calls of `room` bytes, from every cut of the input into two
// pieces, giving a call that cannot move one more byte of room; then
// flushes.  Whatever the rooms and cuts, the bytes are those of one call.
std::string convert_in_rooms(const enc_desc *from, uint32_t flags, const std::string &input,
                             size_t cut, size_t room) {
    engine_state e(from, &iso2022kr_desc, flags);
    std::string out, pending;
    for (const std::string &piece : {input.substr(0, cut), input.substr(cut)}) {
        pending += piece;
        for (size_t give = room; !pending.empty();) {
            engine_result r = engine_call(e.st, pending, give);
            out += r.output;
            pending.erase(0, r.consumed);
            if (r.result != FAIL || r.err == EINVAL)
                break;
            EXPECT_EQ(r.err, E2BIG);
            give = r.consumed == 0 && r.output.empty() ? give + 1 : room;
            if (give > 64) {
                ADD_FAILURE() << "no progress with 64 bytes of room";
                return out;
            }
        }
    }
    EXPECT_EQ(pending, "");
    for (size_t give = room;; ++give) {
        unsigned char buf[16];
        unsigned char *o = buf;
        size_t left = std::min(give, sizeof buf);
        size_t r = _generic_iconv(e.st, nullptr, nullptr, &o, &left);
        out.append(reinterpret_cast<char *>(buf), (size_t)(o - buf));
        if (r != FAIL)
            break;
    }
    return out;
}

TEST(Iso2022krRestored, EveryCutAndRoomGivesWhatOneCallGives) {
    const std::string text = GA "IL--41" NA "IL--42IL--43" GA "a" "IL-" GA "IL--44";
    const std::string whole =
        DESIG SO "0!" SI "A" SO "3*" SI "BC" SO "0!" SI "aIL-" SO "0!" SI "D";
    for (const enc_desc *from : RESTORE_SOURCES) {
        const std::string input = source_text(from, text);
        for (size_t room = 1; room <= 9; ++room)
            for (size_t cut = 0; cut <= input.size(); ++cut)
                ASSERT_EQ(convert_in_rooms(from, ICVF_UNHEX_ILLEGAL, input, cut, room), whole)
                    << "room " << room << " cut " << cut;
    }
}

} // namespace
