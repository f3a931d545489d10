// Broken internal invariants stop the process with the expression and the
// function named.

#include <gtest/gtest.h>

#include "encoding_common.h"
#include "euckr.h"
#include "generic_iconv.h"
#include "ucs4be.h"

namespace {

// The message icv_assert_fail prints, as a death-test pattern.
std::string stops(const char *func, const char *expr) {
    // EXPECT_DEATH takes a regular expression, so the asserted text is escaped character by
    // character; a bare "||" would otherwise act as alternation. The function name goes in
    // unescaped and must be a plain identifier.
    std::string pattern = std::string(func) + ": Assertion `";
    for (const char *p = expr; *p; ++p) {
        if (strchr("()[]{}.*+?^$|\\", *p))
            pattern += '\\';
        pattern += *p;
    }
    return pattern + "' failed";
}

// Each death happens in a child process, so st survives here and is adjusted step by step until
// only the next precondition is broken.
TEST(AssertionDeathTest, OpenPreconditions) {
    generic_state st{};
    st.from_enc = &euckr_desc;
    st.to_enc = &ucs4be_desc;
    EXPECT_DEATH(_generic_iconv_open(nullptr),
                 stops("_generic_iconv_open",
                       "st != NULL && st->from_enc_udata == NULL && st->to_enc_udata == NULL"));
    st.from_wchar = st.to_wchar = 1;
    EXPECT_DEATH(_generic_iconv_open(&st),
                 stops("_generic_iconv_open", "!st->from_wchar || !st->to_wchar"));
    st.to_wchar = 0;
    st.from_enc = &ucs4be_desc; // no read_wchar
    EXPECT_DEATH(_generic_iconv_open(&st),
                 stops("_generic_iconv_open",
                       "st->from_wchar? (NULL != st->from_enc->read_wchar): 1"));
    // The source goes back to euckr_desc, leaving the target's absent output_wchar as the only
    // fault.
    st.from_wchar = 0;
    st.to_wchar = 1; // ucs4be_desc has no output_wchar
    st.from_enc = &euckr_desc;
    EXPECT_DEATH(_generic_iconv_open(&st),
                 stops("_generic_iconv_open",
                       "st->to_wchar? (NULL != st->to_enc->output_wchar): 1"));
}

TEST(AssertionDeathTest, EuckrReaderAndPacking) {
    unsigned char in[5] = {'A'};
    uint32_t inc;
    EXPECT_DEATH(read_euckr_char(nullptr, in, 1, &inc),
                 stops("read_euckr_char", "st != NULL && inbuf != NULL && inbytesleft != 0"));
    // With a valid state and buffer, the zero length alone must trip the same assertion.
    generic_state st{};
    EXPECT_DEATH(read_euckr_char(&st, in, 0, &inc),
                 stops("read_euckr_char", "st != NULL && inbuf != NULL && inbytesleft != 0"));
    // Five is the first length past the limit; a uint32_t inc has room for four bytes.
    EXPECT_DEATH(mb_to_inc(in, 5, &inc), stops("mb_to_inc", "len <= 4"));
}

} // namespace
