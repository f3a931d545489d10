// The conversion loop specialised for ISO-2022-KR -> UCS-4BE: the engine's
// loop template with the bulk step of iso2022kr_decode_bulk.h over EUC-KR's
// dense index.  A handle that needs anything of the general machinery takes
// the engine's loop instead.

#include "euckr_index.h"
#include "iso2022kr.h"
#include "iso2022kr_decode_bulk.h"
#include "specialised_binding.h"
#include "ucs4be.h"
#include "ucs4be_write.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

struct ucs4be_target {
    static constexpr size_t ASCII_OUT = 4;

    static size_t pair(unsigned char *o, size_t room, unsigned key) {
        uint32_t value = EUCKR_INDEX.ucs[key];
        if (value == 0 || room < 4)
            return 0;
        store_ucs4be(o, value);
        return 4;
    }
    static void ascii(unsigned char *o, unsigned char b) { store_ucs4be(o, b); }

    static constexpr bool OVERRUN = false;
    static constexpr int BLOCK_CHARS = 20;
    static constexpr size_t BLOCK_ROOM = 32 * 4; // a character for each byte
    static_assert(4 * BLOCK_CHARS <= BLOCK_ROOM);
    static uint32_t value(unsigned key) { return EUCKR_INDEX.ucs[key]; }
    static size_t put(unsigned char *o, uint32_t value) {
        store_ucs4be(o, value);
        return 4;
    }
#if defined(__SSE2__)
    // Each byte b becomes 00 00 00 b.
    static void ascii16(unsigned char *o, __m128i v) {
        const __m128i zero = _mm_setzero_si128();
        __m128i lo = _mm_unpacklo_epi8(zero, v), hi = _mm_unpackhi_epi8(zero, v);
        __m128i *p = reinterpret_cast<__m128i *>(o);
        _mm_storeu_si128(p, _mm_unpacklo_epi16(zero, lo));
        _mm_storeu_si128(p + 1, _mm_unpackhi_epi16(zero, lo));
        _mm_storeu_si128(p + 2, _mm_unpacklo_epi16(zero, hi));
        _mm_storeu_si128(p + 3, _mm_unpackhi_epi16(zero, hi));
    }
#endif
};

struct iso2022kr_ucs4be_ops : generic_ops {
    [[maybe_unused]] static constexpr bool general = false;

    // The engine's loop checkpoints a stateful source before every read;
    // without the general machinery that falls to the read.
    static int read(generic_state *st, const unsigned char *in, size_t left, uint32_t *inc) {
        save_iso2022kr_udata(st->from_enc_udata);
        return read_iso2022kr_char(st, in, left, inc);
    }
    static void bulk(generic_state *st, cursor &c) {
        unsigned char *start = c.out;
        iso2022kr_decode_bulk<ucs4be_target>(st, c);
        if (c.out != start)
            settle_ucs4be_target(st);
    }
};

} // namespace

size_t icv_binding_iconv(generic_state *st, const unsigned char **inbuf, size_t *inbytesleft,
                         unsigned char **outbuf, size_t *outbytesleft) {
    return specialised_iconv<iso2022kr_desc, ucs4be_desc, iso2022kr_ucs4be_ops>(
        st, inbuf, inbytesleft, outbuf, outbytesleft);
}
