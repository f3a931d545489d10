#ifndef UNICODE_FORMS_H
#define UNICODE_FORMS_H

// What the UTF-16 and UTF-32 encodings share: code units of 16 or 32 bits
// in one byte order, the surrogate pairs of UTF-16, and the byte-order word
// of the two forms whose order a mark gives.  The inc is the code point, so
// the mappings to and from UCS-4 are the identity; the writers refuse
// surrogates and codes above U+10FFFF, which no form carries.
//
// An encoding of one order reads and writes its units so and treats U+FEFF
// as any other character.  A marked one (UTF-16, UTF-32, as CPython and the
// C library read them on a little-endian machine) honours a byte-order mark
// of either order first in its stream and drops it, reads little-endian
// without one, and writes a mark before its first character, then
// little-endian; a reset starts both over.

#include <errno.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "encoding_common.h"
#include "generic_iconv.h"

enum class unit_order { little, big, marked };

// The byte-order word of a marked form, one per handle and direction:
// reading, whether the order is settled and whether it is big-endian;
// writing, whether the mark is out.  The engine checkpoints it (the upper
// byte holds the copy): a write that fails for room takes the mark back
// with the character it came with.
inline constexpr uint32_t UNIT_SETTLED = 0x1u;
inline constexpr uint32_t UNIT_BIG = 0x2u;
inline constexpr uint32_t UNIT_FIELDS = 0xFFu;

inline int init_unit_order(void **udata) {
    if (*udata == NULL) {
        uint32_t *word = static_cast<uint32_t *>(malloc(sizeof(uint32_t)));
        if (word == NULL) {
            errno = ENOMEM;
            return -1;
        }
        *udata = word;
    }
    *static_cast<uint32_t *>(*udata) = 0;
    return 1;
}

inline void save_unit_order(void *udata) {
    uint32_t *w = static_cast<uint32_t *>(udata);
    *w = (*w & UNIT_FIELDS) * 0x101u;
}

inline void restore_unit_order(void *udata) {
    uint32_t *w = static_cast<uint32_t *>(udata);
    *w = (*w >> 8 & UNIT_FIELDS) * 0x101u;
}

constexpr bool is_surrogate(uint32_t code) { return code >= 0xD800 && code <= 0xDFFF; }

template <unsigned Bits, unit_order Order> struct unicode_form {
    static constexpr size_t UNIT = Bits / 8;

    static uint32_t load(const unsigned char *p, bool big) {
        uint32_t u = 0;
        for (size_t i = 0; i < UNIT; ++i)
            u |= (uint32_t)p[big ? i : UNIT - 1 - i] << (8 * (UNIT - 1 - i));
        return u;
    }
    static void store(unsigned char *p, uint32_t u, bool big) {
        for (size_t i = 0; i < UNIT; ++i)
            p[big ? UNIT - 1 - i : i] = (unsigned char)(u >> (8 * i));
    }
    static uint32_t *word(void *udata) {
        ICV_ASSERT(udata != NULL);
        return static_cast<uint32_t *>(udata);
    }

    // A marked form settles its order at the first unit of the stream: a
    // mark of either order is taken and gives no character.
    static bool read_big(generic_state *st, const unsigned char *in, size_t left, bool &mark) {
        mark = false;
        if constexpr (Order != unit_order::marked) {
            return Order == unit_order::big;
        } else {
            uint32_t *w = word(st->from_enc_udata);
            if (!(*w & UNIT_SETTLED) && left >= UNIT) {
                bool big = load(in, false) != 0xFEFF && load(in, true) == 0xFEFF;
                mark = big || load(in, false) == 0xFEFF;
                *w |= UNIT_SETTLED | (big ? UNIT_BIG : 0);
            }
            return (*w & UNIT_BIG) != 0;
        }
    }

    static int read(generic_state *st, const unsigned char *in, size_t left, uint32_t *inc) {
        ICV_ASSERT(st != NULL && in != NULL && left != 0);
        if (left < UNIT) {
            st->error = EINVAL;
            return 0;
        }
        bool mark;
        bool big = read_big(st, in, left, mark);
        if (mark) {
            *inc = GENERIC_NO_CHAR;
            return (int)UNIT;
        }
        uint32_t u = load(in, big);
        if constexpr (Bits == 32) {
            if (u > 0x10FFFF || is_surrogate(u)) {
                st->error = EILSEQ;
                return (int)UNIT;
            }
            *inc = u;
            return (int)UNIT;
        } else {
            if (u >= 0xDC00 && u <= 0xDFFF) { // a low surrogate alone
                st->error = EILSEQ;
                return 2;
            }
            if (u < 0xD800 || u > 0xDBFF) {
                *inc = u;
                return 2;
            }
            if (left < 4) {
                st->error = EINVAL;
                return 0;
            }
            uint32_t low = load(in + 2, big);
            if (low < 0xDC00 || low > 0xDFFF) { // the unit after it is read again
                st->error = EILSEQ;
                return 2;
            }
            *inc = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            return 4;
        }
    }

    static int write(generic_state *st, uint32_t inc, unsigned char *out, size_t left) {
        // to_inc lets nothing else through.
        ICV_ASSERT(inc <= 0x10FFFF && !is_surrogate(inc));
        size_t units = Bits == 16 && inc >= 0x10000 ? 2 : 1;
        bool mark = false;
        if constexpr (Order == unit_order::marked)
            mark = !(*word(st->to_enc_udata) & UNIT_SETTLED);
        if ((units + mark) * UNIT > left) {
            st->error = E2BIG;
            return 0;
        }
        constexpr bool big = Order == unit_order::big;
        unsigned char *p = out;
        if (mark) {
            *word(st->to_enc_udata) |= UNIT_SETTLED;
            store(p, 0xFEFF, big);
            p += UNIT;
        }
        if (units == 2) {
            store(p, 0xD800 + ((inc - 0x10000) >> 10), big);
            store(p + 2, 0xDC00 + ((inc - 0x10000) & 0x3FF), big);
        } else {
            store(p, inc, big);
        }
        return (int)((units + mark) * UNIT);
    }

    static int to_ucs4(uint32_t *ucs4, size_t *ucs4_len, uint32_t inc) {
        *ucs4 = inc;
        *ucs4_len = 4;
        return 4;
    }

    // 0 for what no Unicode form carries: it is a character these lack.
    static int to_inc(uint32_t *inc, const uint32_t *ucs4, size_t) {
        uint32_t code = *ucs4;
        if (code > 0x10FFFF || is_surrogate(code))
            return 0;
        *inc = code;
        return 4;
    }

    static constexpr enc_desc desc() {
        constexpr bool marked = Order == unit_order::marked;
        return enc_desc{
            ASCII_REPLACEMENT_SLOTS,
            .init_udata = marked ? init_unit_order : NULL,
            .save_udata = marked ? save_unit_order : NULL,
            .restore_udata = marked ? restore_unit_order : NULL,
            .read_char = read,
            .read_wchar = NULL,
            .output_char = write,
            .output_wchar = NULL,
            .reset = NULL,
            .inc_to_ucs4 = to_ucs4,
            .ucs4_to_inc = to_inc,
        };
    }
};

#endif
