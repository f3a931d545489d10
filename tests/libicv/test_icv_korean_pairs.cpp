// The Korean encodings between themselves, every pair a module of its own
// (identities included), judged by the two conversions through UTF-8 and,
// where it fails, by the C library's iconv on the same bytes.

#include <errno.h>
#include <iconv.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion_driver.h"
#include "icv.h"

namespace {

const char *const KOREAN[] = {"EUC-KR", "CP949", "JOHAB", "ISO-2022-KR"};

// A conversion through a module of its own.
std::string direct(const char *to, const char *from, const std::string &in) {
    icv_t cd = icv_open(to, from);
    if (cd == (icv_t)-1) {
        ADD_FAILURE() << icv_last_error();
        return "";
    }
    EXPECT_NE(icv_module_handle(cd), nullptr) << from << " -> " << to << " has a module";
    outcome r = run(cd, in, 1 << 20);
    EXPECT_EQ(r.err, 0) << from << " -> " << to;
    icv_close(cd);
    return r.out;
}

// The sample text and every Hangul syllable of KS X 1001, in UTF-8.
std::string korean_text() {
    std::ifstream f(ICV_SOURCE_DIR "/samples/korean.euckr.txt", std::ios::binary);
    std::string euckr((std::istreambuf_iterator<char>(f)), {});
    EXPECT_FALSE(euckr.empty());
    for (int lead = 0xB0; lead <= 0xC8; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail)
            euckr += {(char)lead, (char)trail};
        euckr += '\n';
    }
    return direct("UTF-8", "EUC-KR", euckr);
}

TEST(korean_pairs, give_what_two_direct_conversions_through_utf8_give) {
    const std::string utf8 = korean_text();
    for (const char *from : KOREAN) {
        const std::string input = direct(from, "UTF-8", utf8);
        for (const char *to : KOREAN) {
            const std::string expected = direct(to, "UTF-8", direct("UTF-8", from, input));
            for (size_t room : {8, 13, 1000, 1 << 20}) {
                icv_t cd = icv_open(to, from);
                ASSERT_NE(cd, (icv_t)-1) << icv_last_error();
                EXPECT_NE(icv_module_handle(cd), nullptr) << from << " -> " << to << " is direct";
                outcome r = run(cd, input, room);
                EXPECT_EQ(r.err, 0);
                EXPECT_TRUE(r.out == expected) << from << " -> " << to << ", room " << room;
                icv_close(cd);
            }
        }
    }
}

TEST(korean_pairs, stop_for_e2big_right_after_what_they_wrote) {
    const std::string utf8 = korean_text().substr(0, 3000);
    for (const char *from : KOREAN) {
        const std::string input = direct(from, "UTF-8", utf8);
        for (const char *to : {"EUC-KR", "ISO-2022-KR"}) {
            if (std::string(from) == to)
                continue;
            icv_t cd = icv_open(to, from);
            ASSERT_NE(cd, (icv_t)-1);
            int stops = 0;
            run(cd, input, 9, [&](size_t consumed, const std::string &out) {
                ++stops;
                // The input converted so far, through UTF-8, without a flush.
                icv_t a = icv_open("UTF-8", from), b = icv_open(to, "UTF-8");
                outcome mid = run(a, input.substr(0, consumed), 1 << 20);
                std::string buf(4 * mid.out.size() + 64, '\0');
                char *ip = mid.out.data(), *op = buf.data();
                size_t il = mid.out.size(), ol = buf.size();
                EXPECT_NE(icv(b, &ip, &il, &op, &ol), FAIL);
                buf.resize(buf.size() - ol);
                icv_close(a);
                icv_close(b);
                ASSERT_EQ(out, buf) << from << " -> " << to << ", consumed " << consumed;
            });
            EXPECT_GT(stops, 10);
            icv_close(cd);
        }
    }
}

// The C library's iconv on the same bytes, in one call.
outcome libc_iconv(const char *to, const char *from, const std::string &input) {
    outcome r;
    iconv_t cd = iconv_open(to, from);
    EXPECT_NE(cd, (iconv_t)-1);
    std::string in = input, buf(4 * input.size() + 64, '\0');
    char *ip = in.data(), *op = buf.data();
    size_t il = in.size(), ol = buf.size();
    errno = 0;
    if (iconv(cd, &ip, &il, &op, &ol) == (size_t)-1)
        r.err = errno;
    r.pos = in.size() - il;
    r.out.assign(buf.data(), buf.size() - ol);
    iconv_close(cd);
    return r;
}

struct failing_case {
    const char *from, *to;
    std::string input; // in FROM
    friend void PrintTo(const failing_case &c, std::ostream *os) { *os << c.from << " -> " << c.to; }
};

const failing_case FAILING_CASES[] = {
    // Illegal or cut input for the first module.
    {"EUC-KR", "CP949", "AB\xB0\xA1\xB0\x41" "C"},
    {"EUC-KR", "JOHAB", "AB\xB0\xA1\xB0"},
    {"CP949", "JOHAB", "AB\xB0\xA1\xFF" "C"},
};

class korean_pair_failures : public testing::TestWithParam<failing_case> {};

TEST_P(korean_pair_failures, stop_where_the_c_library_stops) {
    const failing_case &c = GetParam();
    outcome expected = libc_iconv(c.to, c.from, c.input);
    for (size_t room : {8, 1000}) {
        icv_t cd = icv_open(c.to, c.from);
        ASSERT_NE(cd, (icv_t)-1);
        EXPECT_NE(icv_module_handle(cd), nullptr);
        outcome r = run(cd, c.input, room);
        EXPECT_EQ(r, expected) << "room " << room;
        icv_close(cd);
    }
}

INSTANTIATE_TEST_SUITE_P(table, korean_pair_failures, testing::ValuesIn(FAILING_CASES));

// U+AC02, a syllable outside KS X 1001, which CP949 and JOHAB have.
const failing_case LACKING_CASES[] = {
    {"CP949", "EUC-KR", "AB\xB0\xA1\x81\x41" "C"},
    {"JOHAB", "EUC-KR", "AB\x88\x61\x88\x63" "C"},
    {"CP949", "ISO-2022-KR", "AB\xB0\xA1\x81\x41" "C"},
};

class korean_pair_lacking : public testing::TestWithParam<failing_case> {};

TEST_P(korean_pair_lacking, write_what_the_target_module_writes_for_it) {
    const failing_case &c = GetParam();
    for (const char *suffix : {"", "//IGNORE"}) {
        std::string to = std::string(c.to) + suffix;
        icv_t via = icv_open("UTF-8", c.from), target = icv_open(to.c_str(), "UTF-8");
        outcome utf8 = run(via, c.input, 1000);
        outcome expected = run(target, utf8.out, 1000);
        icv_close(via);
        icv_close(target);
        icv_t cd = icv_open(to.c_str(), c.from);
        ASSERT_NE(cd, (icv_t)-1);
        outcome r = run(cd, c.input, 1000);
        EXPECT_EQ(r.out, expected.out) << to;
        EXPECT_EQ(r.err, 0) << to;
        // The count is the module's, in the caller's bytes: two for the one
        // pair.
        EXPECT_EQ(r.count, 2u) << to;
        icv_close(cd);
    }
    // Differs on purpose: the modules write "?" for a character the target
    // lacks (or drop it with //IGNORE) and count it; the C library fails.
    EXPECT_EQ(libc_iconv(c.to, c.from, c.input).err, EILSEQ);
}

INSTANTIATE_TEST_SUITE_P(table, korean_pair_lacking, testing::ValuesIn(LACKING_CASES));

TEST(korean_pairs, restore_escapes_in_the_callers_input_into_the_callers_output) {
    icv_t cd = icv_open("CP949", "EUC-KR");
    ASSERT_NE(cd, (icv_t)-1);
    ASSERT_EQ(icv_set_flags(cd, ICVF_UNHEX_ILLEGAL), 0);
    outcome r = run(cd, "A IL--B0IL--41 B", 1000);
    EXPECT_EQ(r.out, "A \xB0\x41 B");
    icv_close(cd);
}

// The module holds the codes of a possible escape; once the flags are
// cleared they come out where they stood, ahead of the next call's text.
TEST(korean_pairs, write_held_escape_codes_in_place_once_the_flags_are_cleared) {
    icv_t cd = icv_open("CP949", "EUC-KR");
    ASSERT_NE(cd, (icv_t)-1);
    ASSERT_EQ(icv_set_flags(cd, ICVF_UNHEX_ILLEGAL), 0);
    std::string out;
    int err = 0;
    const std::string first = "AIL-", second = "XYZ";
    const char *in = first.data();
    size_t left = first.size();
    EXPECT_EQ(call(cd, in, left, 64, out, err), 0u);
    EXPECT_EQ(out, "A");
    ASSERT_EQ(icv_set_flags(cd, 0), 0);
    in = second.data();
    left = second.size();
    EXPECT_EQ(call(cd, in, left, 64, out, err), 0u);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(out, "AIL-XYZ");
    icv_close(cd);
}

// What a pair through UCS-4BE got wrong, through the pair's own module: a
// stop for room reads nothing past what it wrote, a change of flags acts
// from the next call on, and escapes name the caller's bytes.
TEST(korean_pairs, after_a_stop_for_room_read_what_the_caller_passes_next_from_the_state_left) {
    icv_t cd = icv_open("EUC-KR", "ISO-2022-KR");
    ASSERT_NE(cd, (icv_t)-1) << icv_last_error();
    ASSERT_NE(icv_module_handle(cd), nullptr);
    const std::string first = "\x1B$)Ca\x0E" "0!0\"";
    const char *in = first.data();
    size_t left = first.size();
    std::string out;
    int err = 0;
    EXPECT_EQ(call(cd, in, left, 1, out, err), FAIL);
    EXPECT_EQ(err, E2BIG);
    EXPECT_EQ(out, "a");
    // The SO is where the call stopped: not read, so not shifted.
    EXPECT_EQ(in - first.data(), 5);
    const std::string rest = "0!0\""; // the caller skips the SO
    in = rest.data();
    left = rest.size();
    EXPECT_EQ(call(cd, in, left, 64, out, err), 0u);
    EXPECT_EQ(out, "a0!0\"");
    icv_close(cd);

    // Passed on with the SO, the pairs are shifted in.
    cd = icv_open("EUC-KR", "ISO-2022-KR");
    ASSERT_NE(cd, (icv_t)-1);
    in = first.data();
    left = first.size();
    out.clear();
    EXPECT_EQ(call(cd, in, left, 1, out, err), FAIL);
    EXPECT_EQ(call(cd, in, left, 64, out, err), 0u);
    EXPECT_EQ(out, "a\xB0\xA1\xB0\xA2");
    icv_close(cd);
}

TEST(korean_pairs, flags_changed_after_a_stop_for_room_act_on_what_follows) {
    icv_t cd = icv_open("CP949", "EUC-KR");
    ASSERT_NE(cd, (icv_t)-1) << icv_last_error();
    ASSERT_NE(icv_module_handle(cd), nullptr);
    ASSERT_EQ(icv_set_flags(cd, ICVF_SUBST_ILLEGAL), 0);
    const std::string input = "ab\x80\x80" "cd";
    const char *in = input.data();
    size_t left = input.size();
    std::string out;
    int err = 0;
    EXPECT_EQ(call(cd, in, left, 1, out, err), FAIL);
    EXPECT_EQ(err, E2BIG);
    EXPECT_EQ(out, "a");
    ASSERT_EQ(icv_set_flags(cd, 0), 0);
    EXPECT_EQ(call(cd, in, left, 64, out, err), FAIL);
    EXPECT_EQ(err, EILSEQ);
    EXPECT_EQ(out, "ab");
    EXPECT_EQ(in - input.data(), 2);
    icv_close(cd);
}

TEST(korean_pairs, hex_escapes_name_the_callers_bytes) {
    const struct {
        const char *from, *to;
        std::string input, expected;
    } cases[] = {
        // U+AC02, a syllable outside KS X 1001.
        {"CP949", "EUC-KR", "A\x81\x41" "B", "ANI--81NI--41B"},
        {"CP949", "ISO-2022-KR", "A\x81\x41" "B", "ANI--81NI--41B"},
        {"JOHAB", "EUC-KR", "A\x88\x63" "B", "ANI--88NI--63B"},
        {"CP949", "CP949", "A\xC9\xA1" "B", "A\xC9\xA1" "B"}, // a user-defined pair CP949 has
    };
    for (const auto &c : cases) {
        icv_t cd = icv_open(c.to, c.from);
        ASSERT_NE(cd, (icv_t)-1) << icv_last_error();
        ASSERT_EQ(icv_set_flags(cd, ICVF_HEX_NONID), 0);
        outcome r = run(cd, c.input, 1000);
        EXPECT_EQ(r.err, 0) << c.from << " -> " << c.to;
        EXPECT_EQ(r.out, c.expected) << c.from << " -> " << c.to;
        EXPECT_EQ(r.count, c.expected == c.input ? 0u : 2u) << c.from << " -> " << c.to;
        icv_close(cd);
    }
}

} // namespace
