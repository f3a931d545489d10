#ifndef ISO2022KR_UCS4BE_TARGET_H
#define ISO2022KR_UCS4BE_TARGET_H

// UCS-4BE as what the ISO-2022-KR decoding step (iso2022kr_decode_bulk.h)
// writes to, pairs looked up by EUC-KR's two bytes: the output of the pair
// to UCS-4BE, and a composed loop's block of UCS-4 on the stack.

#include "ascii_ucs4be.h"
#include "euckr_index.h"
#include "ucs4be_write.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

struct iso2022kr_ucs4be_target {
    static constexpr size_t ASCII_OUT = 4;

    static size_t pair(unsigned char *o, size_t room, unsigned key) {
        if (key == 0) // no pair (iso2022kr_shifted_key): a branch, not a load
            return 0;
        uint32_t value = EUCKR_INDEX.ucs[key];
        if (value == 0 || room < 4)
            return 0;
        store_ucs4be(o, value);
        return 4;
    }
    static void ascii(unsigned char *o, unsigned char b) { store_ucs4be(o, b); }

    static constexpr uint32_t NUL_VALUE = 0; // what put() writes a NUL from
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
    static void ascii16(unsigned char *o, __m128i v) { widen_ascii16_ucs4be(o, v); }
#endif
};

#endif
