#ifndef ENCODING_COMMON_H
#define ENCODING_COMMON_H

// What the encodings share: the replacement data of their descriptors
// (replacement_codes.h, ASCII_REPLACEMENT_SLOTS), the GR94 byte test and
// the packing of a character's bytes into an inc.

#include <errno.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "generic_iconv.h"
#include "icv_assert.h"
#include "replacement_codes.h"

// A byte of the 94-position right half, 0xA1-0xFE: both bytes of a two-byte
// EUC character.
constexpr bool is_gr94_byte(unsigned b) { return b >= 0xA1 && b <= 0xFE; }

// 0-15 for "0"-"9", "A"-"F", "a"-"f"; -1 for every other 32-bit value.
int ascii_hex_to_int(uint32_t inc);

// The first slots of the descriptor of an encoding whose incs of ASCII
// characters are the character codes: the engine's replacement "?", its
// "NI--" and "IL--" prefixes, and ASCII hex digits.  The slots that follow
// stay designated in each descriptor.
#define ASCII_REPLACEMENT_SLOTS                                                   \
    .non_id_chars = GENERIC_UCS4_NON_ID_CHARS,                                    \
    .non_id_chars_len = sizeof GENERIC_UCS4_NON_ID_CHARS,                         \
    .non_id_prefix = GENERIC_NON_ID_UCS4_REPLACE_PREFIX,                          \
    .non_id_prefix_len = sizeof GENERIC_NON_ID_UCS4_REPLACE_PREFIX,               \
    .illegal_prefix = GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX,                        \
    .illegal_prefix_len = sizeof GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX,             \
    .hex_to_int = ascii_hex_to_int

// Bytes -> inc, first byte most significant.  Returns len.
inline size_t mb_to_inc(const unsigned char *mb, size_t len, uint32_t *inc) {
    ICV_ASSERT(len <= 4);
    uint32_t value = 0;
    for (size_t i = 0; i < len; ++i)
        value = (value << 8) | mb[i];
    *inc = value;
    return len;
}

// Inc -> bytes, from its most significant non-zero byte down (0 gives one
// byte 0x00).
inline void inc_to_mb(unsigned char mb[4], size_t *len, uint32_t inc) {
    size_t n = inc > 0xFFFFFFu ? 4 : inc > 0xFFFFu ? 3 : inc > 0xFFu ? 2 : 1;
    for (size_t i = 0; i < n; ++i)
        mb[i] = (unsigned char)(inc >> (8 * (n - 1 - i)));
    *len = n;
}

// The writer of a multibyte encoding whose every inc is a valid character:
// the inc's bytes, all or nothing.
inline int output_inc_bytes(generic_state *st, uint32_t inc, unsigned char *out,
                            size_t outbytesleft) {
    unsigned char mb[4];
    size_t len;
    inc_to_mb(mb, &len, inc);
    if (len > outbytesleft) {
        st->error = E2BIG;
        return 0;
    }
    memcpy(out, mb, len);
    return (int)len;
}

#endif
