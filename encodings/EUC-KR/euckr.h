#ifndef EUCKR_H
#define EUCKR_H

// The EUC-KR encoding: ASCII in single bytes below 0x80, KS X 1001 in pairs
// of bytes 0xA1-0xFE.  Its inc is the character's bytes, first byte most
// significant (0x00-0x7F, 0xA1A1-0xFEFE).

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#include "generic_iconv.h"

extern "C" {
ICV_EXPORT extern const enc_desc euckr_desc;

// Locale methods of the EUC-KR wide-character code.
ICV_EXPORT int __mbtowc_euc_euckr(void *cookie, wchar_t *pwc, const char *s, size_t n);
ICV_EXPORT int __wctomb_euc_euckr(void *cookie, char *s, wchar_t wc);
}

// Bytes.
int read_euckr_char(generic_state *st, const unsigned char *inbuf,
                    size_t inbytesleft, uint32_t *inc);
int output_euckr_char(generic_state *st, uint32_t inc, unsigned char *out,
                      size_t outbytesleft);

// Mapping to and from Unicode.
int euckr_inc_to_ucs4(uint32_t *ucs4, size_t *ucs4_len, uint32_t inc);
int ucs4_to_euckr_inc(uint32_t *inc, const uint32_t *ucs4, size_t ucs4_len);

// Wide characters: 0x00-0x7F for ASCII, 0x30000000 | (b0 & 0x7F) << 7 |
// (b1 & 0x7F) for a pair.
int euckr_to_wc(wchar_t *pwc, const char *s, size_t n);
int wc_to_euckr(char *s, wchar_t wc);
int read_euckr_wchar(generic_state *st, const unsigned char *inbuf,
                     size_t inbytesleft, uint32_t *inc);
int output_euckr_wchar(generic_state *st, uint32_t inc, unsigned char *out,
                       size_t outbytesleft);

#endif
