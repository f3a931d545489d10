#ifndef ISO2022KR_UTF8_TARGET_H
#define ISO2022KR_UTF8_TARGET_H

// UTF-8 as what the ISO-2022-KR decoding step (iso2022kr_decode_bulk.h)
// writes to, through a table of the UTF-8 forms of EUC-KR's dense index
// made at compile time.

#include "euckr_index.h"
#include "utf8_forms.h"
#include "word_access.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

inline constexpr const utf8_form_table &ISO2022KR_UTF8_FORMS = UTF8_FORMS_OF<EUCKR_INDEX>;

// A pair is never ASCII, so each form of a pair is two or three bytes
// (checked where the table is made, encodings/UTF-8/utf8_forms_euckr.cpp).

struct iso2022kr_utf8_target {
    static constexpr size_t ASCII_OUT = 1;

    static size_t pair(unsigned char *o, size_t room, unsigned key) {
        uint32_t form = ISO2022KR_UTF8_FORMS.form[key];
        size_t len = form >> 24;
        if (len - 1 >= room) // no value (len 0), or no room
            return 0;
        // The first two bytes, then the last: the bytes of the form and no
        // more, whichever its length.
        store_le16(o, form);
        o[len - 1] = (unsigned char)(form >> 8 * (len - 1));
        return len;
    }
    static void ascii(unsigned char *o, unsigned char b) { *o = b; }

    static constexpr uint32_t NUL_VALUE = 1u << 24; // what put() writes a NUL from
    static constexpr bool OVERRUN = true;
    static constexpr int BLOCK_CHARS = 20;
    // The most a block writes, and an overrun: 49 bytes from the units of
    // its first 32 bytes (16 pairs after an ASCII byte), or three bytes for
    // each of BLOCK_CHARS characters.
    static constexpr size_t BLOCK_ROOM = 64;
    static_assert(49 + 4 <= BLOCK_ROOM && 3 * BLOCK_CHARS + 4 <= BLOCK_ROOM);
    static uint32_t value(unsigned key) { return ISO2022KR_UTF8_FORMS.form[key]; }
    static size_t put(unsigned char *o, uint32_t form) {
        store_le32(o, form);
        return form >> 24;
    }
#if defined(__SSE2__)
    static void ascii16(unsigned char *o, __m128i v) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o), v);
    }
#endif
};

#endif
