#ifndef JOHAB_H
#define JOHAB_H

// JOHAB (KS X 1001 annex 3): ASCII in single bytes below 0x80; Hangul in
// pairs with lead bytes 0x84-0xD3, a 1 bit and three 5-bit fields (initial,
// medial, final consonant); the symbols and Hanja of KS X 1001 in pairs with
// lead bytes 0xD9-0xDE and 0xE0-0xF9 and trail bytes 0x31-0x7E, 0x91-0xFE.
// Its inc is the character's bytes, first byte most significant.

#include <stddef.h>
#include <stdint.h>

#include "generic_iconv.h"

constexpr bool johab_is_hangul_lead(unsigned b) { return b >= 0x84 && b <= 0xD3; }
constexpr bool johab_is_symbol_lead(unsigned b) {
    return (b >= 0xD9 && b <= 0xDE) || (b >= 0xE0 && b <= 0xF9);
}
constexpr bool johab_is_symbol_trail(unsigned b) {
    return (b >= 0x31 && b <= 0x7E) || (b >= 0x91 && b <= 0xFE);
}
// The trail bytes that end some Hangul pair: the low three bits of a
// medial field that some lead byte completes, and a final field in use.
bool johab_is_hangul_trail(unsigned b);

// Bytes.
int read_johab_char(generic_state *st, const unsigned char *inbuf,
                    size_t inbytesleft, uint32_t *inc);
int output_johab_char(generic_state *st, uint32_t inc, unsigned char *out,
                      size_t outbytesleft);

// The Hangul pairs, from and to their bit fields: a syllable, or a jamo
// standing alone.  0 when there is no counterpart.
uint32_t johab_hangul_to_ucs4(uint32_t inc);
uint32_t ucs4_to_johab_hangul(uint32_t code);

// Mapping to and from Unicode.
int johab_inc_to_ucs4(uint32_t *ucs4, size_t *ucs4_len, uint32_t inc);
int ucs4_to_johab_inc(uint32_t *inc, const uint32_t *ucs4, size_t ucs4_len);

extern "C" ICV_EXPORT const enc_desc johab_desc;

#endif
