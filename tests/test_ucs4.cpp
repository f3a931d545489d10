// The UCS-4 big-endian reader and writer and their byte-order word.

#include <errno.h>
#include <gtest/gtest.h>

#include "encoding_common.h"
#include "ucs4be.h"
#include "ucs_common.h"

namespace {

// Only the two private data words are set up, without opening a conversion, so the reader and
// writer can be called directly. The destructor frees both words.
struct ucs4_state {
    generic_state st{};
    ucs4_state() {
        init_unicode_udata(&st.from_enc_udata);
        init_unicode_udata(&st.to_enc_udata);
    }
    ~ucs4_state() {
        free(st.from_enc_udata);
        free(st.to_enc_udata);
    }
    // Keeps the low 12 bits, the part that init_unicode_udata clears.
    uint32_t word(void *udata) const { return *static_cast<uint32_t *>(udata) & 0xFFF; }
};

TEST(Ucs4Reader, Table) {
    // An illegal unit still returns 4, its length, and is told from a good one by st.error; a
    // truncated unit returns 0.
    const struct {
        std::vector<unsigned char> input;
        int result, err;
        uint32_t inc;
    } cases[] = {
        {{0x00, 0x00, 0x00, 0x41}, 4, 0, 0x41},
        {{0x00, 0x00, 0xFE, 0xFF}, 4, 0, GENERIC_NO_CHAR}, // mark dropped
        {{0xFF, 0xFE, 0x00, 0x00}, 4, EILSEQ, 0xEEEEEEEE}, // no byte-order switch
        {{0x00, 0x00, 0xD8, 0x00}, 4, EILSEQ, 0xEEEEEEEE},
        {{0x00, 0x00, 0xDF, 0xFF}, 4, EILSEQ, 0xEEEEEEEE},
        {{0x00, 0x00, 0xFF, 0xFE}, 4, EILSEQ, 0xEEEEEEEE},
        {{0x00, 0x00, 0xFF, 0xFF}, 4, EILSEQ, 0xEEEEEEEE},
        {{0x80, 0x00, 0x00, 0x00}, 4, EILSEQ, 0xEEEEEEEE},
        {{0x00, 0x10, 0xFF, 0xFF}, 4, 0, 0x10FFFF},
        {{0x7F, 0xFF, 0xFF, 0xFF}, 4, 0, 0x7FFFFFFF},
        {{0x00, 0x00, 0x00}, 0, EINVAL, 0xEEEEEEEE},
    };
    for (const auto &c : cases) {
        // A fresh state makes each row the first read of its stream, so no byte-order setting
        // carries over from the row before.
        ucs4_state s;
        // The filler 0xEEEEEEEE shows that a failed read stores nothing in inc. The mark row
        // starts at GENERIC_NO_CHAR, the value expected after a dropped mark.
        uint32_t inc = c.inc == GENERIC_NO_CHAR ? GENERIC_NO_CHAR : 0xEEEEEEEE;
        SCOPED_TRACE(testing::PrintToString(c.input));
        EXPECT_EQ(read_ucs4_char(&s.st, c.input.data(), c.input.size(), &inc), c.result);
        EXPECT_EQ(s.st.error, c.err);
        EXPECT_EQ(inc, c.inc);
    }
}

TEST(Ucs4Writer, BigEndianAllOrNothingAndSettlesFirst) {
    ucs4_state s;
    unsigned char out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(s.word(s.st.to_enc_udata), 0u);
    // Three bytes of room for a four-byte unit: the writer returns 0 and leaves the buffer
    // untouched.
    EXPECT_EQ(output_ucs4_char(&s.st, 0xAC00, out, 3), 0);
    EXPECT_EQ(s.st.error, E2BIG);
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_EQ(s.word(s.st.to_enc_udata), 0x101u); // settled even though it failed
    // Cleared by hand so that the E2BIG above is not carried into the next call.
    s.st.error = 0;
    EXPECT_EQ(output_ucs4_char(&s.st, 0x12345678, out, 4), 4);
    EXPECT_EQ(std::vector<unsigned char>(out, out + 4),
              (std::vector<unsigned char>{0x12, 0x34, 0x56, 0x78}));
}

TEST(Ucs4Udata, InitKeepsHighBitsAndUnsettles) {
    void *udata = nullptr;
    ASSERT_EQ(init_unicode_udata(&udata), 1);
    ASSERT_NE(udata, nullptr);
    *static_cast<uint32_t *>(udata) = 0xABCD5101;
    // On an existing word only the low 12 bits are cleared: 0xABCD5101 becomes 0xABCD5000.
    EXPECT_EQ(init_unicode_udata(&udata), 1);
    EXPECT_EQ(*static_cast<uint32_t *>(udata), 0xABCD5000u);
    free(udata);
}

TEST(Ucs4Mapping, Identity) {
    uint32_t ucs4 = 0, inc = 0;
    size_t len = 0;
    // The result is the byte length of one code, 4, or -1 for GENERIC_NO_CHAR, which has no code
    // to give.
    EXPECT_EQ(dummy_inc_to_ucs4(&ucs4, &len, 0x7FFFFFFF), 4);
    EXPECT_EQ(ucs4, 0x7FFFFFFFu);
    EXPECT_EQ(dummy_inc_to_ucs4(&ucs4, &len, GENERIC_NO_CHAR), -1);
    uint32_t code = 0x10FFFF;
    EXPECT_EQ(dummy_ucs4_to_inc(&inc, &code, 4), 4);
    EXPECT_EQ(inc, 0x10FFFFu);
}

TEST(Ucs4MappingDeathTest, LengthOtherThanOneCodeIsABrokenInvariant) {
    uint32_t inc, codes[2] = {1, 2};
    // Two codes make a length of 8 and abort. EXPECT_DEATH runs the call in a child process and
    // matches the assertion's text, so asserts must be compiled in.
    EXPECT_DEATH(dummy_ucs4_to_inc(&inc, codes, 8),
                 "dummy_ucs4_to_inc: Assertion `ucs4_len == sizeof\\(unsigned\\)' failed");
}

} // namespace
