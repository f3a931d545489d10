// Reading UTF-8: the well-formed byte sequences of the Unicode Standard
// (its table "Well-Formed UTF-8 Byte Sequences"), nothing else.

#include <errno.h>

#include "icv_assert.h"
#include "utf8.h"

namespace {

// What a first byte promises: the sequence length (0: it begins none) and
// the range of the second byte, which alone rules out overlong forms,
// surrogates and codes above U+10FFFF.  Later bytes are 0x80-0xBF.
struct utf8_lead {
    unsigned len;
    unsigned char second_lo, second_hi;
};

utf8_lead classify_lead(unsigned char b0) {
    if (b0 < 0x80)
        return {1, 0, 0};
    if (b0 < 0xC2) // a continuation byte, or the lead of an overlong pair
        return {0, 0, 0};
    if (b0 <= 0xDF)
        return {2, 0x80, 0xBF};
    if (b0 == 0xE0)
        return {3, 0xA0, 0xBF};
    if (b0 == 0xED) // 0xA0-0xBF would be a surrogate
        return {3, 0x80, 0x9F};
    if (b0 <= 0xEF)
        return {3, 0x80, 0xBF};
    if (b0 == 0xF0)
        return {4, 0x90, 0xBF};
    if (b0 <= 0xF3)
        return {4, 0x80, 0xBF};
    if (b0 == 0xF4) // 0x90 and above would pass U+10FFFF
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

constexpr unsigned char LEAD_BITS[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};

} // namespace

int read_utf8_char(generic_state *st, const unsigned char *inbuf,
                   size_t inbytesleft, uint32_t *inc) {
    ICV_ASSERT(st != NULL && inbuf != NULL && inbytesleft != 0);
    utf8_lead lead = classify_lead(inbuf[0]);
    if (lead.len == 0) {
        st->error = EILSEQ;
        return 1;
    }
    uint32_t code = inbuf[0] & LEAD_BITS[lead.len];
    for (unsigned i = 1; i < lead.len; ++i) {
        // Everything so far is a prefix of some character.
        if (i >= inbytesleft) {
            st->error = EINVAL;
            return 0;
        }
        unsigned char lo = i == 1 ? lead.second_lo : 0x80;
        unsigned char hi = i == 1 ? lead.second_hi : 0xBF;
        if (inbuf[i] < lo || inbuf[i] > hi) {
            // The bad byte is not part of the sequence: it is read again.
            st->error = EILSEQ;
            return (int)i;
        }
        code = code << 6 | (inbuf[i] & 0x3F);
    }
    *inc = code;
    return (int)lead.len;
}
