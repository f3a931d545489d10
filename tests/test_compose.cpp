// Composition tables, for a binding that supplies one: sequences matched on
// input (mode 0) and composed codes expanded on output (mode 1).

#include <errno.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "codec_rows.h"
#include "stream_runner.h"
#include "test_encodings.h"
#include "ucs4be.h"

namespace {

const size_t FAIL = (size_t)-1;

// e, f -> X listed before e, f, g -> Y: the shorter entry decides.
const compose_entry SHORT_FIRST[] = {{{'e', 'f'}, 2, 'X'}, {{'e', 'f', 'g'}, 3, 'Y'}};
const compose_entry LONG_FIRST[] = {{{'e', 'f', 'g'}, 3, 'Y'}, {{'e', 'f'}, 2, 'X'}};
const compose_entry MIXED[] = {
    {{'e'}, 1, 'X'}, {{'f', 'e'}, 2, 'Y'}, {{'g', 'g', 'g', 'g'}, 4, 'Z'},
    {{'h', 'h'}, 2, 0xFD}, // composes to a code without a UCS-4 value
};

template <size_t N>
void bind_table(generic_state *st, const compose_entry (&tbl)[N], int mode = 0) {
    st->compose_tbl = tbl;
    st->compose_tbl_len = N;
    st->compose_mode = mode;
}

#define TBL(t) t, sizeof t / sizeof t[0]

// A row's preparation: the table bound for input.
template <const auto &table>
void with_table(generic_state *st) {
    bind_table(st, table);
}

class Compose : public ::testing::TestWithParam<call_row> {};

TEST_P(Compose, OneCall) { expect_call_row(&t8_desc, &narrow_desc, GetParam()); }

const call_row COMPOSE_CASES[] = {
    {"first qualifying entry decides", 0, "efg", 0, 0, 3, "Xg", 64, with_table<SHORT_FIRST>},
    {"longer entry first", 0, "efg", 0, 0, 3, "Y", 64, with_table<LONG_FIRST>},
    {"match ends without one: codes read again", 0, "efh", 0, 0, 3, "efh", 64,
     with_table<LONG_FIRST>},
    {"no entry", 0, "eh", 0, 0, 2, "eh", 64, with_table<SHORT_FIRST>},
    {"illegal byte after a partial match", 0, "e\xFFz", FAIL, EILSEQ, 1, "e", 64,
     with_table<LONG_FIRST>},
    {"... replaced", ICVF_SUBST_ILLEGAL, "e\xFFz", 0, 0, 3, "e?z", 64, with_table<LONG_FIRST>},
    {"single-code entry", 0, "e", 0, 0, 1, "X", 64, with_table<MIXED>},
    {"four-code entry; the fifth g is held", 0, "ggggg", 0, 0, 5, "Z", 64, with_table<MIXED>},
    {"composed code without a UCS-4 value is illegal", 0, "ahh", FAIL, EILSEQ, 1, "a", 64,
     with_table<MIXED>},
    {"... and escaped with the bytes it came from", ICVF_HEX_ILLEGAL, "hh", 0, 0, 2, "IL--68IL--68",
     64, with_table<MIXED>},
};

INSTANTIATE_TEST_SUITE_P(Table, Compose, ::testing::ValuesIn(COMPOSE_CASES),
                         [](const auto &info) { return "case" + std::to_string(info.index); });

TEST(Compose, PartialMatchAtTheEndIsHeldAcrossCalls) {
    engine_state e(&t8_desc, &narrow_desc);
    bind_table(e.st, LONG_FIRST);
    engine_result first = engine_call(e.st, "ef", 64);
    EXPECT_EQ(first.result, 0u);
    EXPECT_EQ(first.consumed, 2u);
    EXPECT_EQ(first.output, "");
    EXPECT_EQ(e.st->compose_buf_len, 2u);
    EXPECT_EQ(engine_call(e.st, "g", 64).output, "Y");
    EXPECT_EQ(e.st->compose_buf_len, 0u);
}

TEST(Compose, ResetWritesHeldCodesAsText) {
    engine_state e(&t8_desc, &narrow_desc);
    bind_table(e.st, LONG_FIRST);
    engine_call(e.st, "ef", 64);
    unsigned char out[8], *o = out;
    size_t room = 1;
    EXPECT_EQ(_generic_iconv(e.st, nullptr, nullptr, &o, &room), FAIL); // all or nothing
    EXPECT_EQ(o, out);
    room = 8;
    EXPECT_EQ(_generic_iconv(e.st, nullptr, nullptr, &o, &room), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out), (size_t)(o - out)), "ef");
    EXPECT_EQ(e.st->compose_buf_len, 0u);
}

TEST(Compose, HeldCodeIsNotLostWhenItsWriteFails) {
    engine_state e(&t8_desc, &narrow_desc);
    bind_table(e.st, LONG_FIRST);
    engine_call(e.st, "ef", 64);
    engine_result tight = engine_call(e.st, "h", 1); // "e" fits, "f" does not
    EXPECT_EQ(tight.err, E2BIG);
    EXPECT_EQ(tight.output, "e");
    EXPECT_EQ(engine_call(e.st, "h", 64).output, "fh");
}

// A target that produces composed incs, for expansion on output.
int composite_ucs4_to_inc(uint32_t *inc, const uint32_t *ucs4, size_t len) {
    if (*ucs4 == 0x10050 || *ucs4 == 0x10051) {
        *inc = 0xFFFF0001 + (*ucs4 - 0x10050);
        return 4;
    }
    return narrow_desc.ucs4_to_inc(inc, ucs4, len);
}

TEST(ComposeExpansion, ComposedIncsAreWrittenAsTheirSequence) {
    enc_desc composite = narrow_desc;
    composite.ucs4_to_inc = composite_ucs4_to_inc;
    const compose_entry tbl[] = {{{'p', 'q'}, 2, 0xFFFF0001}};
    const struct {
        int mode;
        size_t room;
        std::string input, output;
        size_t result;
    } cases[] = {
        {1, 16, "a\xFE\x50z", "apqz", 0},
        {1, 16, "\xFE\x51", "", 0},         // no entry: written as nothing
        {1, 1, "\xFE\x50", "", FAIL},       // room for p only: nothing of it
        {0, 16, "\xFE\x50", "\x01", 0},     // mode 0: the inc goes to the writer unchanged
    };
    for (const auto &c : cases) {
        engine_state e(&t8_desc, &composite);
        bind_table(e.st, tbl, c.mode);
        engine_result r = engine_call(e.st, c.input, c.room);
        SCOPED_TRACE(c.input);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.output, c.output);
    }
}

TEST(ComposeDeathTest, EmptyTableIsABrokenBinding) {
    engine_state e(&t8_desc, &narrow_desc);
    e.st->compose_tbl = SHORT_FIRST;
    e.st->compose_tbl_len = 0;
    EXPECT_DEATH(engine_call(e.st, "e", 8),
                 "compose_match: Assertion `buf_len && comp_len && inc' failed");
}

// Entries with two-byte codes ("\xFE\x41" is the t8 code 0xFE41).
const compose_entry TWO_BYTE[] = {
    {{'h', 0xFE41}, 2, 'X'}, {{0xFE41, 0xFE42, 'e'}, 3, 'Y'}, {{0xFE41, 'e'}, 2, 'Z'}};

// A second t8 as the target, so that the pending codes a reset writes,
// two-byte ones included, can all be written.
const enc_desc T8_TARGET = t8_desc;

// A partial match followed by a two-byte character that the end of the
// call's input cuts: the codes wait, the call ends with EINVAL at the cut
// character, and the next call, given the rest, composes as one buffer does.
TEST(Compose, PartialMatchThenACutTwoByteCharacter) {
    engine_state e(&t8_desc, &T8_TARGET);
    bind_table(e.st, TWO_BYTE);
    engine_result first = engine_call(e.st, "ah\xFE", 64);
    EXPECT_EQ(first.result, FAIL);
    EXPECT_EQ(first.err, EINVAL);
    EXPECT_EQ(first.consumed, 2u);
    EXPECT_EQ(first.output, "a");
    EXPECT_EQ(e.st->compose_buf_len, 1u);
    engine_result second = engine_call(e.st, "\xFE\x41z", 64);
    EXPECT_EQ(second.result, 0u);
    EXPECT_EQ(second.output, "Xz");
    // A one-shot conversion has no next call: h is written, then the cut
    // character is illegal input.
    engine_state one_shot(&t8_desc, &T8_TARGET, ICVF_SUBST_ILLEGAL);
    bind_table(one_shot.st, TWO_BYTE);
    one_shot.st->via_iconvstr = 1;
    engine_result r = engine_call(one_shot.st, "ah\xFE", 64);
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.output, "ah?");
}

// A plain reading of a whole text with a table, as a streaming caller sees
// it: matches tried at each character, the first entry long enough whose
// codes begin like the text deciding; codes held at the end written by the
// final flush.
stream_outcome read_with_table(const compose_entry *tbl, uint32_t len, uint32_t flags,
                               const std::string &text) {
    struct token {
        uint32_t code;
        size_t start;
        enum { character, illegal, cut } kind;
    };
    std::vector<token> tokens;
    for (size_t i = 0; i < text.size();) {
        unsigned char b = (unsigned char)text[i];
        if (b == 0xFF) {
            tokens.push_back({0, i, token::illegal});
            i += 1;
        } else if (b == 0xFE && i + 1 == text.size()) {
            tokens.push_back({0, i, token::cut});
            i += 1;
        } else if (b == 0xFE) {
            tokens.push_back({0xFE00u | (unsigned char)text[i + 1], i, token::character});
            i += 2;
        } else {
            tokens.push_back({b, i, token::character});
            i += 1;
        }
    }
    stream_outcome out;
    auto write = [&](uint32_t code) {
        if (code >= 0xFE00) {
            out.output += '\xFE';
            out.output += (char)code;
        } else {
            out.output += (char)code;
        }
    };
    // The entry that decides for codes[0..n): 0 none, 1 full, 2 partial.
    auto match = [&](size_t k, size_t n, uint32_t *composed) {
        for (uint32_t e = 0; e < len; ++e) {
            if (tbl[e].codes_len < n)
                continue;
            bool same = true;
            for (size_t i = 0; i < n && same; ++i)
                same = tbl[e].codes[i] == tokens[k + i].code;
            if (!same)
                continue;
            *composed = tbl[e].composed;
            return tbl[e].codes_len == n ? 1 : 2;
        }
        return 0;
    };
    for (size_t k = 0; k < tokens.size();) {
        const token &t = tokens[k];
        if (t.kind == token::illegal && (flags & ICVF_SUBST_ILLEGAL)) {
            write('?');
            ++k;
            continue;
        }
        if (t.kind != token::character) {
            out.err = t.kind == token::illegal ? EILSEQ : EINVAL;
            out.stopped = t.start;
            return out;
        }
        for (size_t n = 1;; ++n) {
            uint32_t composed = 0;
            int m = match(k, n, &composed);
            if (m == 0) {
                write(t.code);
                k += 1;
                break;
            }
            if (m == 1) {
                write(composed);
                k += n;
                break;
            }
            if (k + n == tokens.size()) { // held, then flushed
                for (; k < tokens.size(); ++k)
                    write(tokens[k].code);
                break;
            }
            const token &next = tokens[k + n];
            if (next.kind == token::cut) { // held; the call ends at the cut
                out.err = EINVAL;
                out.stopped = next.start;
                return out;
            }
            if (next.kind == token::illegal) {
                write(t.code);
                k += 1;
                break;
            }
        }
    }
    out.stopped = text.size();
    return out;
}

// Converts `text` with the table, whole and cut at every point, and checks
// every outcome against the plain reading.
void expect_reading(const compose_entry *tbl, uint32_t len, uint32_t flags,
                    const std::string &text) {
    auto run = [&](std::vector<size_t> cuts) {
        engine_state e(&t8_desc, &T8_TARGET, flags);
        e.st->compose_tbl = tbl;
        e.st->compose_tbl_len = len;
        convert_fn fn = [&](const unsigned char **in, size_t *in_left, unsigned char **out,
                            size_t *out_left) {
            return _generic_iconv(e.st, in, in_left, out, out_left);
        };
        return run_stream(fn, text, cuts);
    };
    stream_outcome whole = run({});
    ASSERT_EQ(whole, read_with_table(tbl, len, flags, text))
        << testing::PrintToString(text) << " flags " << flags;
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        stream_outcome split = run({cut});
        ASSERT_EQ(split, whole) << testing::PrintToString(text) << " cut " << cut << " flags "
                                << flags;
    }
}

const char *const PIECES[] = {"e", "f", "g", "h", "\xFF", "\xFE\x41", "\xFE\x42", "\xFE"};

// Where the caller's buffers end must not change the result, including
// where a failing call stops, and the result is the plain reading's.  (Not
// for the entry of MIXED that composes to a code without a UCS-4 value:
// begun in an earlier call, such a character can only be reported at the
// start of the current one.)
TEST(Compose, SplitPointsNeverChangeTheResult) {
    const std::pair<const compose_entry *, uint32_t> tables[] = {
        {TBL(SHORT_FIRST)}, {TBL(LONG_FIRST)}, {MIXED, 3}, {TBL(TWO_BYTE)}};
    std::mt19937 rng(7);
    for (const auto &table : tables) {
        for (uint32_t flags : {0u, (uint32_t)ICVF_SUBST_ILLEGAL}) {
            for (int round = 0; round < 150; ++round) {
                std::string text;
                for (int i = 0, n = 1 + (int)(rng() % 10); i < n; ++i)
                    text += PIECES[rng() % 8];
                expect_reading(table.first, table.second, flags, text);
                if (testing::Test::HasFatalFailure())
                    return;
            }
        }
    }
}

// A long table in the order of its codes is searched by halving, any other
// by going through it; both must find what the search in table order finds,
// entries that begin other entries and entries of one code included.
TEST(Compose, LongTablesAgreeWithTheSearchInTableOrder) {
    const uint32_t alphabet[] = {'e', 'f', 'g', 0xFE41};
    std::mt19937 rng(11);
    for (int round = 0; round < 12; ++round) {
        std::vector<compose_entry> tbl;
        while (tbl.size() < 40) {
            compose_entry entry{};
            entry.codes_len = 1 + (uint32_t)(rng() % 4);
            for (uint32_t k = 0; k < entry.codes_len; ++k)
                entry.codes[k] = alphabet[rng() % 4];
            entry.composed = 'P' + (uint32_t)(rng() % 10);
            bool known = false;
            for (const compose_entry &t : tbl)
                known = known || (t.codes_len == entry.codes_len &&
                                  std::equal(t.codes, t.codes + t.codes_len, entry.codes));
            if (!known)
                tbl.push_back(entry);
        }
        std::vector<compose_entry> sorted = tbl;
        std::sort(sorted.begin(), sorted.end(), [](const compose_entry &a, const compose_entry &b) {
            return std::lexicographical_compare(a.codes, a.codes + a.codes_len, b.codes,
                                                b.codes + b.codes_len);
        });
        for (const std::vector<compose_entry> *t : {&sorted, &tbl}) {
            for (int text_round = 0; text_round < 25; ++text_round) {
                std::string text;
                for (int i = 0, n = 1 + (int)(rng() % 12); i < n; ++i)
                    text += PIECES[rng() % 8];
                expect_reading(t->data(), (uint32_t)t->size(), ICVF_SUBST_ILLEGAL, text);
                if (testing::Test::HasFatalFailure())
                    return;
            }
        }
    }
}

// A source with a shift state: when a match ends without one, the codes
// after the one given back are read again, in the state that code left,
// not in the state the later reads left (here SI, among them).  With no
// full match the text reads as it does without a table; the shifted
// letters are syllables, the shift bytes U+000E and U+000F.
TEST(Compose, ReadingAgainStartsFromTheStateTheCodeGivenBackLeft) {
    constexpr uint32_t S = 0x8000; // the shift encoding's shifted incs
    const compose_entry tbl[] = {{{S | 'a', S | 'b', S | 'c'}, 3, 'Z'}};
    const struct {
        std::string text;
        bool composes;
    } cases[] = {
        {"\x0e" "ab\x0fx", false},
        {"\x0e" "a\x0f" "bx", false},
        {"\x0e" "ab\x0f\x0e" "c", false},
        {"\x0e" "abd\x0f" "a", false},
        {"\x0e" "abc\x0f" "ab", true},
    };
    auto run = [](const std::string &text, const compose_entry *t, std::vector<size_t> cuts) {
        engine_state e(&shift_desc, &ucs4be_desc);
        if (t) {
            e.st->compose_tbl = t;
            e.st->compose_tbl_len = 1;
        }
        convert_fn fn = [&](const unsigned char **in, size_t *in_left, unsigned char **out,
                            size_t *out_left) {
            return _generic_iconv(e.st, in, in_left, out, out_left);
        };
        return run_stream(fn, text, cuts);
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        stream_outcome plain = run(c.text, nullptr, {});
        stream_outcome composed = run(c.text, tbl, {});
        if (c.composes)
            EXPECT_NE(composed.output.find(std::string("\0\0\0Z", 4)), std::string::npos);
        else
            EXPECT_EQ(composed, plain);
        for (size_t cut = 0; cut <= c.text.size(); ++cut)
            EXPECT_EQ(run(c.text, tbl, {cut}), composed) << "cut " << cut;
    }
}

} // namespace
