#ifndef ISO2022KR_H
#define ISO2022KR_H

// ISO-2022-KR (RFC 1557): ASCII, and KS X 1001 in pairs of bytes 0x21-0x7E
// between SO (0x0E) and SI (0x0F), after the designator ESC $ ) C.  The inc
// is the EUC-KR inc of the same character (a pair with the high bits set,
// 0xA1A1-0xFEFE, or an ASCII code), so the mapping is EUC-KR's.  SO, SI and
// ESC are the encoding's own controls, never characters: the reader turns
// them into shift changes or nothing, and the writer has no form for
// U+000E, U+000F and U+001B.

#include <stddef.h>
#include <stdint.h>

#include "generic_iconv.h"
#include "private_data.h"

extern "C" {
ICV_EXPORT extern const enc_desc iso2022kr_desc;
}

inline constexpr unsigned char ISO2022KR_SO = 0x0E;
inline constexpr unsigned char ISO2022KR_SI = 0x0F;
inline constexpr unsigned char ISO2022KR_DESIGNATOR[4] = {0x1B, '$', ')', 'C'};

// Where one direction of a handle stands, and its checkpoint.  A source
// uses `shifted` only; a target also remembers that its output carries the
// designator.
struct iso2022kr_shift {
    bool shifted;    // between SO and SI: pairs of KS X 1001
    bool designated; // the designator has been written
};
struct iso2022kr_udata {
    iso2022kr_shift now;
    iso2022kr_shift saved;
};
template <> struct icv_private_data<iso2022kr_desc> {
    using type = iso2022kr_udata;
};

int init_iso2022kr_udata(void **udata);
void save_iso2022kr_udata(void *udata);
void restore_iso2022kr_udata(void *udata);

int read_iso2022kr_char(generic_state *st, const unsigned char *inbuf,
                        size_t inbytesleft, uint32_t *inc);
int output_iso2022kr_char(generic_state *st, uint32_t inc, unsigned char *out,
                          size_t outbytesleft);
// The reset slot: SI when the output was left shifted.
int reset_iso2022kr_output(generic_state *st, unsigned char *out,
                           size_t outbytesleft);

int iso2022kr_inc_to_ucs4(uint32_t *ucs4, size_t *ucs4_len, uint32_t inc);
int ucs4_to_iso2022kr_inc(uint32_t *inc, const uint32_t *ucs4, size_t ucs4_len);

#endif
