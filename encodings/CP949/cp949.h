#ifndef CP949_H
#define CP949_H

// CP949 (Unified Hangul Code): EUC-KR with the 8,822 Hangul syllables that
// KS X 1001 lacks placed in pairs outside the EUC-KR square.  Lead bytes
// 0x81-0xFE, trail bytes 0x41-0x5A, 0x61-0x7A, 0x81-0xFE.  Its inc is the
// character's bytes, first byte most significant (0x00-0x7F, 0x8141-0xFEFE).

#include <stddef.h>
#include <stdint.h>

#include "generic_iconv.h"

inline bool cp949_is_lead(unsigned b) { return b >= 0x81 && b <= 0xFE; }
inline bool cp949_is_trail(unsigned b) {
    return (b >= 0x41 && b <= 0x5A) || (b >= 0x61 && b <= 0x7A) || (b >= 0x81 && b <= 0xFE);
}

// Bytes.
int read_cp949_char(generic_state *st, const unsigned char *inbuf,
                    size_t inbytesleft, uint32_t *inc);
int output_cp949_char(generic_state *st, uint32_t inc, unsigned char *out,
                      size_t outbytesleft);

// Mapping to and from Unicode.
int cp949_inc_to_ucs4(uint32_t *ucs4, size_t *ucs4_len, uint32_t inc);
int ucs4_to_cp949_inc(uint32_t *inc, const uint32_t *ucs4, size_t ucs4_len);

extern "C" ICV_EXPORT const enc_desc cp949_desc;

#endif
