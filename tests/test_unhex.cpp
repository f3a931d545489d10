// Escapes in the input turned back into the bytes they name.

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "euc2uni_tbl.h"
#include "module_api.h"
#include "stream_runner.h"

namespace {

const uint32_t BOTH = ICVF_UNHEX_ILLEGAL | ICVF_UNHEX_NONID;

bytes text(const std::string &s) { return bytes(s.begin(), s.end()); }

struct unhex_case {
    const char *what;
    uint32_t flags;
    std::string input;
    bytes output;
    friend void PrintTo(const unhex_case &c, std::ostream *os) { *os << c.what; }
};

class Unhex : public ::testing::TestWithParam<unhex_case> {};

TEST_P(Unhex, OneBuffer) {
    const unhex_case &c = GetParam();
    handle h(c.flags);
    call_result r = iconv_call(h.cd, text(c.input), 256);
    call_result f = flush_call(h.cd, 256);
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.consumed, c.input.size());
    EXPECT_EQ(cat({r.output, f.output}), c.output);
}

const unhex_case UNHEX_CASES[] = {
    {"illegal-input escape", ICVF_UNHEX_ILLEGAL, "IL--B0", {0xB0}},
    {"non-identical escape, lower-case digits", ICVF_UNHEX_NONID, "NI--b0", {0xB0}},
    {"the other prefix is text", ICVF_UNHEX_NONID, "IL--B0", ucs4be_text("IL--B0")},
    {"no hex digit", ICVF_UNHEX_ILLEGAL, "IL--G0", ucs4be_text("IL--G0")},
    {"escape after a false start", ICVF_UNHEX_ILLEGAL, "IIL--41", cat({ucs4be_text("I"), {0x41}})},
    {"two in a row", ICVF_UNHEX_ILLEGAL, "IL--41IL--42", {0x41, 0x42}},
    {"between characters", BOTH, "a\xB0\xA1NI--00z",
     cat({ucs4be({'a', 0xAC00}), {0x00}, ucs4be({'z'})})},
    {"cut by the end of input, written by the flush", ICVF_UNHEX_ILLEGAL, "xIL--4",
     ucs4be_text("xIL--4")},
};

INSTANTIATE_TEST_SUITE_P(Table, Unhex, ::testing::ValuesIn(UNHEX_CASES),
                         [](const auto &info) { return "case" + std::to_string(info.index); });

TEST(Unhex, SetsUnescaped) {
    handle h(ICVF_UNHEX_ILLEGAL);
    iconv_call(h.cd, text("IL--G0"), 64);
    EXPECT_EQ(h.state()->unescaped, 0);
    iconv_call(h.cd, text("IL--B0"), 64);
    EXPECT_EQ(h.state()->unescaped, 1);
}

TEST(Unhex, IllegalInputInsideAWouldBeEscapeMeetsThePolicy) {
    for (uint32_t policy : {0u, (uint32_t)ICVF_SUBST_ILLEGAL}) {
        handle h(ICVF_UNHEX_ILLEGAL | policy);
        call_result r = iconv_call(h.cd, {'I', 'L', 0xB0, 0x41, 'x'}, 64);
        if (policy == 0) {
            EXPECT_EQ(r.err, EILSEQ);
            EXPECT_EQ(r.consumed, 2u);
            EXPECT_EQ(r.output, ucs4be_text("IL"));
        } else {
            EXPECT_EQ(r.result, 0u);
            EXPECT_EQ(r.output, ucs4be_text("IL?x"));
        }
    }
}

TEST(Unhex, SplitEscapeCompletesInTheNextCall) {
    handle h(ICVF_UNHEX_ILLEGAL);
    call_result first = iconv_call(h.cd, text("IL-"), 64);
    EXPECT_EQ(first.result, 0u);
    EXPECT_EQ(first.consumed, 3u);
    EXPECT_TRUE(first.output.empty());
    call_result second = iconv_call(h.cd, text("-B0"), 64);
    EXPECT_EQ(second.output, bytes{0xB0});
}

TEST(Unhex, BrokenPendingCodesAreWrittenAllOrNothing) {
    handle h(ICVF_UNHEX_ILLEGAL);
    iconv_call(h.cd, text("IL-"), 64);
    call_result tight = iconv_call(h.cd, text("x"), 8);
    EXPECT_EQ(tight.result, (size_t)-1);
    EXPECT_EQ(tight.err, E2BIG);
    EXPECT_EQ(tight.consumed, 0u);
    EXPECT_TRUE(tight.output.empty());
    EXPECT_EQ(h.state()->esc_buf_len, 3);
    call_result roomy = iconv_call(h.cd, text("x"), 64);
    EXPECT_EQ(roomy.result, 0u);
    EXPECT_EQ(roomy.output, ucs4be_text("IL-x"));
}

// Codes held for an escape are text once the restoring flags are cleared:
// they come out where they stood, ahead of the next call's input, through
// the module's entry point and through the engine's alike.
TEST(Unhex, PendingCodesKeepTheirPlaceWhenTheFlagsAreCleared) {
    const module_api &m = module_api::get();
    using call_fn = size_t (*)(const module_api &, void *, const char **, size_t *, char **,
                               size_t *);
    const call_fn entries[] = {
        [](const module_api &m, void *cd, const char **in, size_t *il, char **out, size_t *ol) {
            return m.iconv(cd, in, il, out, ol);
        },
        [](const module_api &m, void *cd, const char **in, size_t *il, char **out, size_t *ol) {
            return m.generic_iconv(static_cast<generic_state *>(cd),
                                   reinterpret_cast<const unsigned char **>(in), il,
                                   reinterpret_cast<unsigned char **>(out), ol);
        },
    };
    for (call_fn entry : entries) {
        handle h(ICVF_UNHEX_ILLEGAL);
        ASSERT_EQ(iconv_call(h.cd, text("aIL-"), 64).output, ucs4be_text("a"));
        int none = 0;
        ASSERT_EQ(m.iconvctl(h.cd, ICVCTL_SET_FLAGS, &none), 0);
        auto call = [&](const std::string &input, size_t room) {
            std::vector<char> out(room + 1);
            const char *in = input.data();
            size_t in_left = input.size(), out_left = room;
            char *o = out.data();
            errno = 0;
            size_t r = entry(m, h.cd, &in, &in_left, &o, &out_left);
            return call_result{r, errno, input.size() - in_left,
                               bytes(out.begin(), out.begin() + (long)(room - out_left)), false};
        };
        call_result tight = call("xy", 8); // all or nothing, the input untouched
        EXPECT_EQ(tight.result, (size_t)-1);
        EXPECT_EQ(tight.err, E2BIG);
        EXPECT_EQ(tight.consumed, 0u);
        EXPECT_TRUE(tight.output.empty());
        call_result rest = call("xy", 64);
        EXPECT_EQ(rest.result, 0u);
        EXPECT_EQ(rest.consumed, 2u);
        EXPECT_EQ(cat({rest.output, flush_call(h.cd, 64).output}), ucs4be_text("IL-xy"));
    }
}

// Where the caller's buffers end must not change what comes out; and what
// comes out with both unhex flags is what each text says, written out.
TEST(Unhex, SplitPointsNeverChangeTheResult) {
    auto t = ucs4be_text;
    const struct {
        std::string text;
        bytes both; // the output with both unhex flags
        int err;    // and where it stops: 0 for the end
        size_t stopped;
    } texts[] = {
        {"IL--41", {0x41}, 0, 6},
        {"NI--IL--41", cat({t("NI--"), {0x41}}), 0, 10},
        {"NI-L--41", t("NI-L--41"), 0, 8},
        {"NIL--41", cat({t("N"), {0x41}}), 0, 7},
        {"IIL--4142", cat({t("I"), {0x41}, t("42")}), 0, 9},
        {"IL--G0IL--4a", cat({t("IL--G0"), {0x4A}}), 0, 12},
        {"xIL--4", t("xIL--4"), 0, 6},
        {"IL-\xB0\x41" "IL--42", t("IL-"), EILSEQ, 3},
        {"\xB0\xA1IL--B0\xB0\xA1", cat({ucs4be({0xAC00}), {0xB0}, ucs4be({0xAC00})}), 0, 10},
        {"NI--NI--7fIL-", cat({t("NI--"), {0x7F}, t("IL-")}), 0, 13},
        // The cut character may still continue the escape: "I" stays
        // pending.
        {"I\xB0", {}, EINVAL, 1},
        {"IL--4\xB0\xA1N", cat({t("IL--4"), ucs4be({0xAC00}), t("N")}), 0, 8},
        {"III-IL--IL--00", cat({t("III-IL--"), {0x00}}), 0, 14},
        // A cut after "NI--" leaves four codes pending that the next "-"
        // breaks: all four are text, none begins an escape.
        {"NI---41", t("NI---41"), 0, 7},
    };
    const uint32_t flag_sets[] = {
        BOTH, ICVF_UNHEX_ILLEGAL, ICVF_UNHEX_NONID, BOTH | ICVF_SUBST_ILLEGAL,
        BOTH | ICVF_DROP_ILLEGAL, BOTH | ICVF_HEX_ILLEGAL,
    };
    const module_api &m = module_api::get();
    for (uint32_t flags : flag_sets) {
        for (const auto &c : texts) {
            auto run = [&](std::vector<size_t> cuts) {
                handle h(flags);
                convert_fn fn = [&](const unsigned char **in, size_t *in_left,
                                    unsigned char **out, size_t *out_left) {
                    return m.iconv(h.cd, reinterpret_cast<const char **>(in), in_left,
                                   reinterpret_cast<char **>(out), out_left);
                };
                return run_stream(fn, c.text, cuts);
            };
            stream_outcome whole = run({});
            if (flags == BOTH) {
                EXPECT_EQ(bytes(whole.output.begin(), whole.output.end()), c.both) << c.text;
                EXPECT_EQ(whole.err, c.err) << c.text;
                EXPECT_EQ(whole.stopped, c.stopped) << c.text;
            }
            for (size_t cut = 0; cut <= c.text.size(); ++cut)
                ASSERT_EQ(run({cut}), whole)
                    << "flags " << flags << " text " << c.text << " cut " << cut;
        }
    }
}

// Bad bytes written as escapes and read back come out as the same bytes.
TEST(Unhex, HexEscapesRoundTrip) {
    std::mt19937 rng(2026);
    for (int round = 0; round < 200; ++round) {
        // Illegal sequences and ASCII letters that cannot begin a prefix.
        std::string input;
        bytes restored_expected;
        int n = 1 + (int)(rng() % 12);
        for (int i = 0; i < n; ++i) {
            if (rng() % 3 == 0) {
                char letter = "xyz"[rng() % 3];
                input += letter;
                bytes unit = ucs4be({(uint32_t)letter});
                restored_expected.insert(restored_expected.end(), unit.begin(), unit.end());
            } else {
                unsigned char lead = (unsigned char)(0x80 + rng() % 0x80);
                unsigned char trail = (unsigned char)(rng() % 0xA1); // never a valid trail
                input += (char)lead;
                input += (char)trail;
                restored_expected.push_back(lead);
                restored_expected.push_back(trail);
            }
        }
        handle hex(ICVF_HEX_ILLEGAL);
        call_result escaped = iconv_call(hex.cd, text(input), 4096);
        ASSERT_EQ(escaped.result, 0u);
        std::string ascii; // the UCS-4 output is all ASCII: take it as bytes
        for (size_t i = 0; i < escaped.output.size(); i += 4)
            ascii += (char)escaped.output[i + 3];
        handle unhex(ICVF_UNHEX_ILLEGAL);
        call_result restored = iconv_call(unhex.cd, text(ascii), 4096);
        ASSERT_EQ(restored.result, 0u);
        ASSERT_EQ(restored.output, restored_expected) << ascii;
    }
}

// Random bytes: every illegal sequence written as escapes and read back
// comes out as its own bytes, with the characters around it unchanged.
TEST(Unhex, RandomBytesRoundTrip) {
    std::map<uint32_t, uint32_t> to_euckr; // Unicode -> inc, for feeding text back
    for (const auto &pair : euc2uni_tbl)
        to_euckr[pair[1]] = pair[0];
    for (uint32_t cell = 0; cell < 94; ++cell) {
        if (cell < 0xFA - 0xA1)
            to_euckr[0xF700 + cell] = 0xC9A1 + cell;
        to_euckr[0xF75E + cell] = 0xFEA1 + cell;
    }
    std::mt19937 rng(4242);
    for (int round = 0; round < 2000; ++round) {
        std::string b;
        // Literal escape text cannot be told from a real escape: draw again.
        while (b.empty() || b.find("IL--") != std::string::npos) {
            b.clear();
            for (int i = 0, n = 1 + (int)(rng() % 48); i < n; ++i)
                b += (char)(rng() % 3 == 0 ? 0xB0 + rng() % 24 : rng() % 256);
        }
        // What the round trip must give: characters as UCS-4 units, each bad
        // sequence as its raw bytes.  A lone lead byte at the end is cut off.
        bytes expected;
        size_t i = 0;
        for (; i < b.size(); ++i) {
            unsigned b0 = (unsigned char)b[i];
            if (b0 < 0x80) {
                bytes unit = ucs4be({b0});
                expected.insert(expected.end(), unit.begin(), unit.end());
                continue;
            }
            if (i + 1 == b.size())
                break;
            unsigned b1 = (unsigned char)b[++i];
            uint32_t inc = b0 << 8 | b1, value = 0;
            bool valid = b0 >= 0xA1 && b0 <= 0xFE && b1 >= 0xA1 && b1 <= 0xFE;
            if (valid && b0 == 0xC9 && b1 < 0xFA)
                value = 0xF700 + b1 - 0xA1;
            else if (valid && b0 == 0xFE)
                value = 0xF75E + b1 - 0xA1;
            else if (valid)
                for (const auto &pair : euc2uni_tbl)
                    if (pair[0] == inc)
                        value = pair[1];
            if (value) {
                bytes unit = ucs4be({value});
                expected.insert(expected.end(), unit.begin(), unit.end());
            } else {
                expected.push_back((unsigned char)b0);
                expected.push_back((unsigned char)b1);
            }
        }
        bytes input(b.begin(), b.begin() + (long)i);
        handle hex(ICVF_HEX_ILLEGAL);
        call_result escaped = iconv_call(hex.cd, input, 48 * input.size() + 4);
        ASSERT_EQ(escaped.result, 0u);
        std::string fed_back; // the output written as EUC-KR again
        for (size_t k = 0; k < escaped.output.size(); k += 4) {
            uint32_t u = (uint32_t)escaped.output[k] << 24 | (uint32_t)escaped.output[k + 1] << 16 |
                         (uint32_t)escaped.output[k + 2] << 8 | escaped.output[k + 3];
            if (u < 0x80) {
                fed_back += (char)u;
            } else {
                ASSERT_TRUE(to_euckr.count(u)) << u;
                fed_back += (char)(to_euckr[u] >> 8);
                fed_back += (char)to_euckr[u];
            }
        }
        handle unhex(ICVF_UNHEX_ILLEGAL);
        call_result restored = iconv_call(unhex.cd, text(fed_back), 4 * fed_back.size() + 4);
        ASSERT_EQ(restored.result, 0u);
        call_result held = flush_call(unhex.cd, 64); // a trailing "I" may wait for more
        ASSERT_EQ(cat({restored.output, held.output}), expected) << testing::PrintToString(b);
    }
}

} // namespace
