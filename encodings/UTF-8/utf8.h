#ifndef UTF8_H
#define UTF8_H

// UTF-8 as the Unicode Standard and RFC 3629 define it: one to four bytes
// per code point, U+0000-U+10FFFF without the surrogates, shortest form
// only.  The inc is the code point itself, so the mappings to and from
// UCS-4 are the identity (the writer side refuses what UTF-8 cannot carry).

#include <stddef.h>
#include <stdint.h>

#include "generic_iconv.h"

extern "C" {
ICV_EXPORT extern const enc_desc utf8_desc;
}

// Reads one character.  An illegal sequence is as long as the Unicode
// Standard's "maximal subpart": the longest prefix of a well-formed
// sequence, or one byte when the first byte can begin none.  A prefix cut
// by the end of the input is EINVAL.
int read_utf8_char(generic_state *st, const unsigned char *inbuf,
                   size_t inbytesleft, uint32_t *inc);
int output_utf8_char(generic_state *st, uint32_t inc, unsigned char *out,
                     size_t outbytesleft);

int utf8_inc_to_ucs4(uint32_t *ucs4, size_t *ucs4_len, uint32_t inc);
// 0 for a surrogate or a code above U+10FFFF: UTF-8 has no form for them.
int ucs4_to_utf8_inc(uint32_t *inc, const uint32_t *ucs4, size_t ucs4_len);

#endif
