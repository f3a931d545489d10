// //COMPOSE on the source name: the eight-byte form of a Hangul syllable
// (the filler 0xA4D4 and three jamo of row 0xA4) read as the syllable, by
// the pair's twin in the module folder's compose/; everything else as the
// pair's own module reads it.

#include <errno.h>
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "conversion_driver.h"
#include "icv.h"

namespace {

// U+B620, which KS X 1001 lacks, as CPython's euc_kr writes it, between
// ASCII, a KS X 1001 syllable and a form that does not complete.
const std::string EUCKR_TEXT = "a\xA4\xD4\xA4\xA8\xA4\xC7\xA4\xB1\xB0\xA1\xA4\xD4\xA4\xA1z";
const std::string COMPOSED = "a\xEB\x98\xA0\xEA\xB0\x80\xE3\x85\xA4\xE3\x84\xB1z";
const std::string JAMO = "a\xE3\x85\xA4\xE3\x84\xB8\xE3\x85\x97\xE3\x85\x81\xEA\xB0\x80"
                         "\xE3\x85\xA4\xE3\x84\xB1z";

outcome convert(const char *to, const char *from, const std::string &in, size_t room = 4096) {
    icv_t cd = icv_open(to, from);
    if (cd == (icv_t)-1) {
        ADD_FAILURE() << from << " -> " << to << ": " << icv_last_error();
        return {};
    }
    outcome r = run(cd, in, room);
    icv_close(cd);
    return r;
}

TEST(compose, the_source_suffix_reads_the_form_as_the_syllable) {
    const struct {
        const char *from;
        const std::string *expected;
    } cases[] = {
        {"EUC-KR//COMPOSE", &COMPOSED}, {"euckr//compose", &COMPOSED},
        {"KS_C_5601-1987//COMPOSE", &COMPOSED}, {"EUC-KR//IGNORE,COMPOSE", &COMPOSED},
        {"EUC-KR//COMPOSE//", &COMPOSED}, {"CP949//COMPOSE", &COMPOSED},
        {"EUC-KR", &JAMO}, {"EUC-KR//IGNORE", &JAMO}, {"CP949", &JAMO},
    };
    for (const auto &c : cases) {
        for (size_t room : {4, 7, 4096}) {
            outcome r = convert("UTF-8", c.from, EUCKR_TEXT, room);
            EXPECT_EQ(r.err, 0) << c.from;
            EXPECT_EQ(r.out, *c.expected) << c.from << " room " << room;
        }
    }
    // ISO-2022-KR: the same pairs shifted out.
    std::string iso = "\x1B$)Ca\x0E";
    for (size_t i = 1; i + 1 < EUCKR_TEXT.size(); ++i)
        iso += (char)(EUCKR_TEXT[i] & 0x7F);
    iso += "\x0Fz";
    EXPECT_EQ(convert("UTF-8", "ISO-2022-KR//COMPOSE", iso).out, COMPOSED);
    EXPECT_EQ(convert("UTF-8", "ISO-2022-KR", iso).out, JAMO);
}

TEST(compose, into_a_target_that_lacks_the_syllable_it_is_non_identical) {
    icv_t cd = icv_open("EUC-KR", "EUC-KR//COMPOSE");
    ASSERT_NE(cd, (icv_t)-1) << icv_last_error();
    outcome r = run(cd, EUCKR_TEXT, 4096);
    icv_close(cd);
    EXPECT_EQ(r.out, "a?\xB0\xA1\xA4\xD4\xA4\xA1z");
    EXPECT_EQ(r.count, 8u); // the bytes it was read from
    cd = icv_open("EUC-KR//IGNORE", "EUC-KR//COMPOSE");
    ASSERT_NE(cd, (icv_t)-1);
    EXPECT_EQ(run(cd, EUCKR_TEXT, 4096).out, "a\xB0\xA1\xA4\xD4\xA4\xA1z");
    icv_close(cd);
}

TEST(compose, the_twin_of_the_first_module_converts_as_its_module_does) {
    std::string ucs4;
    for (uint32_t c : {0x61u, 0xB620u, 0xAC00u, 0x3164u, 0x3131u, 0x7Au})
        ucs4 += std::string{(char)(c >> 24), (char)(c >> 16), (char)(c >> 8), (char)c};
    EXPECT_EQ(convert("UCS-4BE", "EUC-KR//COMPOSE", EUCKR_TEXT).out, ucs4);
    icv_t plain = icv_open("UCS-4BE", "EUC-KR");
    icv_t twin = icv_open("UCS-4BE", "EUC-KR//COMPOSE");
    ASSERT_NE(plain, (icv_t)-1);
    ASSERT_NE(twin, (icv_t)-1);
    EXPECT_NE(icv_module_symbol(twin, "euckr_desc"), nullptr);
    EXPECT_NE(icv_module_symbol(plain, "_icv_open"), icv_module_symbol(twin, "_icv_open"));
    // Failures as the first module reports them.
    const std::string bad = "ab\xB0\x41z\xC9";
    outcome p = run(plain, bad, 64), t = run(twin, bad, 64);
    EXPECT_EQ(t, p);
    EXPECT_EQ(p.err, EILSEQ);
    icv_close(plain);
    icv_close(twin);
}

TEST(compose, is_refused_where_it_cannot_be_given) {
    const struct {
        const char *to, *from, *why;
    } cases[] = {
        {"UTF-8//COMPOSE", "EUC-KR", "only the source name takes"},
        {"UTF-8", "JOHAB//COMPOSE", "JOHAB text cannot be composed"},
        {"UTF-8", "UTF-8//COMPOSE", "UTF-8 text cannot be composed"},
        {"UTF-8", "EUC-KR//COMPOS", "known: //IGNORE, //TRANSLIT, //COMPOSE"},
        {"UTF-8//FOO", "EUC-KR", "known: //IGNORE, //TRANSLIT)"},
        {"NOSUCH", "EUC-KR//COMPOSE", "no module converts"},
    };
    for (const auto &c : cases) {
        errno = 0;
        EXPECT_EQ(icv_open(c.to, c.from), (icv_t)-1) << c.from << " -> " << c.to;
        EXPECT_EQ(errno, EINVAL);
        EXPECT_NE(strstr(icv_last_error(), c.why), nullptr) << icv_last_error();
    }
}

} // namespace
