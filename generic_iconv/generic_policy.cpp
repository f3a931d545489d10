// What happens to illegal input and to characters the target cannot
// represent.  Each policy fills the turn's output area; the output stage then
// writes it like any character, so a policy's output is never split.

#include <string.h>

#include "generic_internal.h"
#include "replacement_codes.h"

namespace {

// Escapes are written with the engine's prefixes, through the target's
// ucs4_to_inc; the descriptors' prefixes only serve to recognise escapes in
// input.

// Escapes of this many bytes fill the output area (six incs per byte).
constexpr uint32_t MAX_ESCAPED_BYTES = OUT_AREA_INCS / 6;

void to_target_inc(generic_state *st, uint32_t *out, uint32_t code) {
    int len = st->to_enc->ucs4_to_inc(out, &code, 4);
    ICV_ASSERT_IN(len == sizeof(unsigned), "replace_with_hex_string");
}

// The bytes an escape covers: the saved ones when a binding left any,
// otherwise the character's own bytes in the input.
void escaped_bytes(generic_state *st, const unsigned char *&bytes, uint32_t &count) {
    if (st->saved_bytes_len != 0) {
        bytes = st->saved_bytes;
        count = st->saved_bytes_len;
    }
}

// Converts a transliteration into the output area, one code to one inc;
// false when the target cannot represent all of it.
bool convert_transliteration(generic_state *st, uint32_t *out, size_t *out_len,
                             const uint32_t *buf, size_t buf_len) {
    size_t codes = buf_len / 4;
    for (size_t i = 0; i < codes; ++i)
        if (st->to_enc->ucs4_to_inc(&out[i], &buf[i], 4) <= 0)
            return false;
    *out_len = codes * 4;
    return true;
}

} // namespace

void replace_with_hex_string(generic_state *st, uint32_t *out, size_t *out_len,
                             const unsigned char *bytes, uint32_t count,
                             int prefix) {
    const uint32_t *codes = prefix == 0 ? GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX
                                        : GENERIC_NON_ID_UCS4_REPLACE_PREFIX;
    uint32_t prefix_incs[4];
    for (int i = 0; i < 4; ++i)
        to_target_inc(st, &prefix_incs[i], codes[i]);
    ICV_ASSERT(count <= MAX_ESCAPED_BYTES);
    uint32_t *pos = out;
    for (uint32_t i = 0; i < count; ++i) {
        memcpy(pos, prefix_incs, sizeof prefix_incs);
        to_target_inc(st, &pos[4], (uint32_t)GENERIC_HEX_DIGITS[bytes[i] >> 4]);
        to_target_inc(st, &pos[5], (uint32_t)GENERIC_HEX_DIGITS[bytes[i] & 0xF]);
        pos += 6;
    }
    *out_len = (size_t)count * 24;
}

bool generic_illegal_policy(generic_state *st, uint32_t *out, size_t *out_len,
                            const unsigned char *bytes, size_t consumed) {
    uint32_t flags = st->flags;
    *out_len = 0;
    if (flags & ICVF_DROP_ILLEGAL) {
        // nothing written
    } else if (flags & ICVF_SUBST_ILLEGAL) {
        const enc_desc *to = st->to_enc;
        size_t n = to->non_id_chars_len / 4;
        for (size_t i = 0; i < n; ++i)
            to->ucs4_to_inc(&out[i], &to->non_id_chars[i], 4);
        *out_len = to->non_id_chars_len;
    } else if (flags & ICVF_HEX_ILLEGAL) {
        uint32_t count = (uint32_t)consumed;
        escaped_bytes(st, bytes, count);
        replace_with_hex_string(st, out, out_len, bytes, count, 0);
    } else {
        return false;
    }
    st->error = 0;
    return true;
}

void process_non_identical(generic_state *st, uint32_t *out, size_t *out_len,
                           const unsigned char *bytes, uint32_t consumed,
                           const uint32_t *ucs4, size_t ucs4_len) {
    uint32_t flags = st->flags;
    *out_len = 0;
    st->num_non_identical += consumed;
    if (flags & ICVF_DROP_NONID)
        return;
    if (flags & ICVF_HEX_NONID) {
        uint32_t count = consumed;
        escaped_bytes(st, bytes, count);
        replace_with_hex_string(st, out, out_len, bytes, count, 1);
        return;
    }
    if ((flags & ICVF_TRANSLIT) && st->translit_fn && ucs4_len != 0) {
        uint32_t buf[TRANSLIT_BUF_CODES];
        size_t buf_len = 0;
        // The library is outside code: a length beyond the buffer it was
        // given counts as no transliteration.
        if (st->translit_fn(buf, &buf_len, ucs4, ucs4_len) != 0 &&
            buf_len <= sizeof buf) {
            if (buf_len == 0)
                return; // an empty transliteration drops the character
            if (convert_transliteration(st, out, out_len, buf, buf_len))
                return;
        }
    }
    const enc_desc *to = st->to_enc;
    memcpy(out, to->non_id_chars, to->non_id_chars_len);
    *out_len = to->non_id_chars_len;
}
