// The EUC-KR wide-character code: the exported locale methods and the
// descriptor's wide-character slots.

#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>

#include "euckr.h"
#include "generic_iconv.h"
#include "ucs4be.h"

namespace {

// Preset in the wide character before each call, so a store on a failing path shows up. No row
// expects it as a converted value.
const int UNTOUCHED = 0x7777;

// A two-byte character becomes 0x30000000 plus the low seven bits of the lead shifted left by 7,
// plus the low seven bits of the trail. For B0 A1 that is 0x30 << 7 = 0x1800, plus 0x21, giving
// 0x30001821. A lone B0 could still be completed, so errno stays 0, while a lone 80 is already
// EILSEQ because it can begin no character.
TEST(MbToWc, Table) {
    const struct {
        std::vector<unsigned char> s;
        size_t n;
        int result;
        uint32_t wc; // stored wide character, or UNTOUCHED
        int err;     // errno afterwards (preset to 0)
    } cases[] = {
        {{0xB0, 0xA1}, 2, 2, 0x30001821, 0},
        {{0xA1, 0xA1}, 2, 2, 0x300010A1, 0},
        {{0xFE, 0xFE}, 2, 2, 0x30003F7E, 0},
        {{'A'}, 1, 1, 0x41, 0},
        {{0x00}, 1, 0, 0, 0},
        {{0xB0}, 1, -1, UNTOUCHED, 0}, // incomplete: errno left alone
        {{0xB0, 0xA1}, 0, -1, UNTOUCHED, 0},
        {{0x80, 0xA1}, 2, -1, UNTOUCHED, EILSEQ},
        {{0xFF, 0xA1}, 2, -1, UNTOUCHED, EILSEQ},
        {{0xB0, 0x41}, 2, -1, UNTOUCHED, EILSEQ},
        {{0xB0, 0xFF}, 2, -1, UNTOUCHED, EILSEQ},
        {{0x80}, 1, -1, UNTOUCHED, EILSEQ},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.s));
        // Passing no destination must change neither the return value nor errno.
        for (bool with_pwc : {true, false}) {
            wchar_t wc = UNTOUCHED;
            // Must be cleared on every pass: calls that succeed or find an incomplete character
            // leave errno alone, so an earlier EILSEQ would otherwise still be there.
            errno = 0;
            int r = __mbtowc_euc_euckr(nullptr, with_pwc ? &wc : nullptr,
                                       reinterpret_cast<const char *>(c.s.data()), c.n);
            EXPECT_EQ(r, c.result);
            EXPECT_EQ(errno, c.err);
            EXPECT_EQ((uint32_t)wc, with_pwc ? c.wc : (uint32_t)UNTOUCHED);
        }
    }
    // A null string returns 0 whatever the length, which by the mbtowc convention means there is
    // no shift state.
    EXPECT_EQ(__mbtowc_euc_euckr(nullptr, nullptr, nullptr, 5), 0);
}

// Bits 14 to 27 are ignored, so 0x3FFF1821 gives the same B0 A1 as 0x30001821. A failure can come
// after bytes are stored: 0x30003F7F writes FE and FF and still returns -1, so callers cannot
// expect the buffer to be unchanged on error.
TEST(WcToMb, Table) {
    const struct {
        uint32_t wc;
        int result;
        std::vector<unsigned char> written; // bytes stored, even on -1
    } cases[] = {
        {0x30001821, 2, {0xB0, 0xA1}},
        {0xF0001821, 2, {0xB0, 0xA1}},
        {0x3FFF1821, 2, {0xB0, 0xA1}},
        {0x41, 1, {0x41}},
        {0, 1, {0x00}},
        {0x80, -1, {}},
        {0xFF, -1, {}},
        {0x2FFFFFFF, -1, {}},
        {0xFFFFFFFF, -1, {}},
        {0x30000000, -1, {0x80}},
        {0x30003F7F, -1, {0xFE, 0xFF}},
    };
    for (const auto &c : cases) {
        // No row writes 0xEE, so any byte still holding it was not stored.
        unsigned char buf[2] = {0xEE, 0xEE};
        errno = 0;
        int r = __wctomb_euc_euckr(nullptr, reinterpret_cast<char *>(buf), (wchar_t)c.wc);
        SCOPED_TRACE(c.wc);
        EXPECT_EQ(r, c.result);
        // Unlike the multibyte direction, a failure here leaves errno alone.
        EXPECT_EQ(errno, 0);
        for (size_t i = 0; i < 2; ++i)
            EXPECT_EQ(buf[i], i < c.written.size() ? c.written[i] : 0xEE);
    }
    EXPECT_EQ(__wctomb_euc_euckr(nullptr, nullptr, 0x41), 0);
}

TEST(WideCharacters, EveryCharacterSurvivesTheRoundTrip) {
    int checked = 0;
    for (unsigned b0 = 0; b0 < 0x100; ++b0) {
        // Below 0x80 the inner loop runs once, with a trail of 0 that is not used; from 0x80 up it
        // covers A1 to FE.
        for (unsigned b1 = (b0 < 0x80 ? 0 : 0xA1); b1 <= (b0 < 0x80 ? 0 : 0xFE); ++b1) {
            if (b0 >= 0x80 && (b0 < 0xA1 || b0 > 0xFE))
                break;
            char mb[2] = {(char)b0, (char)b1}, back[2] = {};
            size_t n = b0 < 0x80 ? 1 : 2;
            wchar_t wc = 0;
            // NUL converts to a length of 0 but must still be written back as one byte, so `n` is
            // kept apart from the return value.
            ASSERT_EQ(euckr_to_wc(&wc, mb, n), b0 == 0 ? 0 : (int)n);
            ASSERT_EQ(wc_to_euckr(back, wc), (int)n);
            ASSERT_EQ(memcmp(mb, back, n), 0) << b0 << " " << b1;
            ++checked;
        }
    }
    // Guards the loops themselves: 128 single bytes and 94 * 94 pairs make 8964, so a range that
    // skipped characters would fail.
    EXPECT_EQ(checked, 128 + 94 * 94);
}

// The slots return the bytes used or written and report trouble in `st.error`. Too little input
// gives 0 with EINVAL, but an illegal unit gives its length, 4, with EILSEQ and leaves `inc`
// alone. The error is cleared by hand so that each check sees its own call's value.
TEST(WideCharacterSlots, ReadAndWriteUnits) {
    generic_state st{};
    uint32_t inc = 0xEEEEEEEE;
    const uint32_t units[] = {0x30001821, 0x00000080, 0};
    const unsigned char *u = reinterpret_cast<const unsigned char *>(units);
    EXPECT_EQ(read_euckr_wchar(&st, u, 3, &inc), 0);
    EXPECT_EQ(st.error, EINVAL);
    st.error = 0;
    EXPECT_EQ(read_euckr_wchar(&st, u, 12, &inc), 4);
    EXPECT_EQ(inc, 0xB0A1u);
    inc = 0xEEEEEEEE;
    EXPECT_EQ(read_euckr_wchar(&st, u + 4, 8, &inc), 4);
    EXPECT_EQ(st.error, EILSEQ);
    EXPECT_EQ(inc, 0xEEEEEEEEu);
    st.error = 0;
    // A zero unit takes four bytes like any other, whereas the multibyte method returns 0 for NUL.
    EXPECT_EQ(read_euckr_wchar(&st, u + 8, 4, &inc), 4);
    EXPECT_EQ(inc, 0u);

    unsigned char out[5] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(output_euckr_wchar(&st, 0xB0A1, out, 3), 0);
    EXPECT_EQ(st.error, E2BIG);
    EXPECT_EQ(out[0], 0xEE);
    // Units need not be aligned.
    EXPECT_EQ(output_euckr_wchar(&st, 0xB0A1, out + 1, 4), 4);
    uint32_t unit;
    memcpy(&unit, out + 1, 4);
    EXPECT_EQ(unit, 0x30001821u);
    EXPECT_EQ(output_euckr_wchar(&st, 0x41, out, 4), 4);
    memcpy(&unit, out, 4);
    EXPECT_EQ(unit, 0x41u);
}

// The engine reading and writing EUC-KR wide characters.
struct wide_state {
    generic_state *st = static_cast<generic_state *>(calloc(1, sizeof(generic_state)));
    // The encodings and wide flags must be in place before the open call, which receives nothing
    // but the state; calloc leaves the other fields zero.
    wide_state(const enc_desc *from, const enc_desc *to, int from_wchar, int to_wchar) {
        st->from_enc = from;
        st->to_enc = to;
        st->from_wchar = from_wchar;
        st->to_wchar = to_wchar;
        _generic_iconv_open(st);
    }
    // Close needs the state's memory, so it comes before free.
    ~wide_state() {
        _generic_iconv_close(st);
        free(st);
    }
    std::vector<unsigned char> convert(const std::vector<unsigned char> &input, size_t *result) {
        std::vector<unsigned char> out(64);
        const unsigned char *in = input.data();
        size_t in_left = input.size(), o_left = out.size();
        unsigned char *o = out.data();
        *result = _generic_iconv(st, &in, &in_left, &o, &o_left);
        out.resize(out.size() - o_left);
        return out;
    }
};

// Copies units in the host's byte order, as a wchar_t array would hold them, unlike the big-endian
// UCS-4 side.
std::vector<unsigned char> units_of(std::initializer_list<uint32_t> units) {
    std::vector<unsigned char> b(units.size() * 4);
    memcpy(b.data(), units.begin(), b.size());
    return b;
}

TEST(WideCharacterSlots, EngineReadsWideSource) {
    wide_state w(&euckr_desc, &ucs4be_desc, 1, 0);
    size_t r;
    EXPECT_EQ(w.convert(units_of({0x30001821, 0x41}), &r),
              (std::vector<unsigned char>{0, 0, 0xAC, 0, 0, 0, 0, 0x41}));
    EXPECT_EQ(r, 0u);
    // The valid 0x41 ahead of the bad unit shows that an error raised by the slot in mid-stream
    // reaches the caller as -1 and errno.
    w.convert(units_of({0x41, 0x00000080}), &r);
    EXPECT_EQ(r, (size_t)-1);
    EXPECT_EQ(errno, EILSEQ);
}

TEST(WideCharacterSlots, EngineWritesWideTarget) {
    wide_state w(&ucs4be_desc, &euckr_desc, 0, 1);
    size_t r;
    std::vector<unsigned char> in = {0, 0, 0, 0x41, 0, 0, 0xF7, 0x00};
    // For C9 A1, 0x49 << 7 is 0x2480, and adding 0x21 gives 0x24A1 under the 0x30000000 mark.
    EXPECT_EQ(w.convert(in, &r), units_of({0x41, 0x300024A1})); // U+F700 is 0xC9A1
    EXPECT_EQ(r, 0u);
}

} // namespace
