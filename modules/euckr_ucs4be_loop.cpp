// The conversion loop specialised for this module's own pair: the same loop
// template as the engine's, instantiated with the EUC-KR reader, the dense
// index and the UCS-4BE writer called directly, so the compiler can inline
// them, plus a bulk step that converts runs of plain characters (ASCII and
// mapped pairs) without the per-turn bookkeeping.  A handle that needs
// anything of the general machinery takes the engine's loop instead.

#include "binding.h"
#include "conversion_loop.h"
#include "euckr.h"
#include "euckr_index.h"
#include "euckr_read.h"
#include "ucs4be.h"
#include "ucs4be_write.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

struct euckr_ucs4be_ops {
    [[maybe_unused]] static constexpr bool general = false;

    static int read(generic_state *st, const unsigned char *in, size_t left, uint32_t *inc) {
        return read_euckr_bytes(st, in, left, inc);
    }
    static int inc_to_ucs4(generic_state *, uint32_t *ucs4, size_t *len, uint32_t inc) {
        uint32_t value = inc < 0x80 ? inc : euckr_index_lookup(inc >> 8, inc);
        if (value == 0 && inc != 0)
            return 0;
        *ucs4 = value;
        *len = 4;
        return 4;
    }
    static int ucs4_to_inc(generic_state *, uint32_t *out, const uint32_t *ucs4, size_t len) {
        ICV_ASSERT_IN(len == sizeof(unsigned), "dummy_ucs4_to_inc");
        *out = *ucs4;
        return 4;
    }
    // All or nothing, like the engine's output stage over output_ucs4_char.
    static void output(generic_state *st, const uint32_t *incs, size_t len, cursor &c) {
        size_t n = len / 4;
        if (n == 0)
            return;
        settle_ucs4be_target(st);
        if (c.out_left < n * 4) {
            st->error = E2BIG;
            return;
        }
        for (size_t i = 0; i < n; ++i)
            store_ucs4be(c.out + 4 * i, incs[i]);
        c.out += n * 4;
        c.out_left -= n * 4;
    }

    // The characters that begin in a block of 32 bytes starting at a
    // character boundary, from the mask of its high bytes: every ASCII byte,
    // and in each run of high bytes every other one from the run's start,
    // since pairs cannot straddle an ASCII byte.
    static uint64_t character_starts(uint64_t high, uint64_t *leads_out) {
        const uint64_t even = 0x55555555u, odd = 0xAAAAAAAAu;
        uint64_t run_starts = high & ~(high << 1);
        // Adding a run's start bit clears the whole run: that picks out the
        // runs that start at an even position.
        uint64_t even_runs = high & ~(high + (run_starts & even));
        uint64_t leads = (even_runs & even) | (high & ~even_runs & odd);
        *leads_out = leads;
        return (~high & 0xFFFFFFFFu) | leads;
    }

    // Converts plain characters until one needs a full turn: a bad or
    // truncated sequence, a pair without a value, a NUL in a one-shot
    // conversion, or too little room.
    static void bulk(generic_state *st, cursor &c) {
        const unsigned char *in = c.in, *end = c.in + c.in_left;
        unsigned char *out = c.out;
        size_t room = c.out_left;
        const bool stop_at_nul = st->via_iconvstr != 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        // 33 readable bytes: a pair may begin at the block's last byte.
        while (end - in >= 33 && room >= 128) {
            __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
            __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16));
            uint64_t high = (uint32_t)_mm_movemask_epi8(v0) |
                            (uint64_t)(uint32_t)_mm_movemask_epi8(v1) << 16;
            bool nul_stops = stop_at_nul &&
                             (_mm_movemask_epi8(_mm_cmpeq_epi8(v0, zero)) |
                              _mm_movemask_epi8(_mm_cmpeq_epi8(v1, zero))) != 0;
            if (high == 0 && !nul_stops) {
                // 32 ASCII bytes become 128 output bytes.
                __m128i *o = reinterpret_cast<__m128i *>(out);
                const __m128i halves[2] = {v0, v1};
                for (__m128i v : halves) {
                    __m128i lo = _mm_unpacklo_epi8(zero, v), hi = _mm_unpackhi_epi8(zero, v);
                    _mm_storeu_si128(o++, _mm_unpacklo_epi16(zero, lo));
                    _mm_storeu_si128(o++, _mm_unpackhi_epi16(zero, lo));
                    _mm_storeu_si128(o++, _mm_unpacklo_epi16(zero, hi));
                    _mm_storeu_si128(o++, _mm_unpackhi_epi16(zero, hi));
                }
                in += 32;
                out += 128;
                room -= 128;
                continue;
            }
            if (high == 0xFFFFFFFFu) {
                // Sixteen pairs at a fixed stride, checked together before
                // any is stored.
                uint32_t u[16], missing = 0;
                for (int k = 0; k < 16; ++k) {
                    u[k] = euckr_index_lookup(in[2 * k], in[2 * k + 1]);
                    missing |= u[k] == 0;
                }
                if (!missing) {
                    for (int k = 0; k < 16; ++k)
                        store_ucs4be(out + 4 * k, u[k]);
                    in += 32;
                    out += 64;
                    room -= 64;
                    continue;
                }
            }
            uint64_t leads;
            uint64_t starts = character_starts(high, &leads);
            unsigned char *o = out;
            while (starts) {
                unsigned pos = (unsigned)__builtin_ctzll(starts);
                starts &= starts - 1;
                uint32_t b0 = in[pos];
                uint32_t u = euckr_index_lookup(b0, in[pos + 1]);
                if (u == 0 && (b0 != 0 || stop_at_nul)) {
                    room -= (size_t)(o - out);
                    out = o;
                    in += pos;
                    goto done;
                }
                store_ucs4be(o, u);
                o += 4;
            }
            room -= (size_t)(o - out);
            out = o;
            in += 32 + ((leads >> 31) & 1);
        }
#endif
        // The tail, one character at a time.
        while (in != end && room >= 4) {
            uint32_t b0 = in[0], u = b0;
            if (b0 < 0x80) {
                if (b0 == 0 && stop_at_nul)
                    break;
                in += 1;
            } else {
                if (end - in < 2 || (u = euckr_index_lookup(b0, in[1])) == 0)
                    break;
                in += 2;
            }
            store_ucs4be(out, u);
            out += 4;
            room -= 4;
        }
#if defined(__SSE2__)
    done:
#endif
        if (out != c.out) {
            settle_ucs4be_target(st);
            st->saved_bytes_len = 0;
        }
        c.in_left -= (size_t)(in - c.in);
        c.in = in;
        c.out = out;
        c.out_left = room;
    }
};

// Whether a conversion call on this state can take the specialised loop.
bool plain_pair(const generic_state *st) {
    return st->from_enc == &euckr_desc && st->to_enc == &ucs4be_desc && !st->from_wchar &&
           !st->to_wchar && st->direct_fn == NULL && st->compose_tbl == NULL &&
           (st->flags & (ICVF_UNHEX_ILLEGAL | ICVF_UNHEX_NONID)) == 0;
}

} // namespace

size_t icv_binding_iconv(generic_state *st, const unsigned char **inbuf, size_t *inbytesleft,
                         unsigned char **outbuf, size_t *outbytesleft) {
    if (st != NULL && inbuf != NULL && *inbuf != NULL && plain_pair(st))
        return conversion_loop<euckr_ucs4be_ops>(st, inbuf, inbytesleft, outbuf, outbytesleft);
    return _generic_iconv(st, inbuf, inbytesleft, outbuf, outbytesleft);
}
