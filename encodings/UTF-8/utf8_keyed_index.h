#ifndef UTF8_KEYED_INDEX_H
#define UTF8_KEYED_INDEX_H

// A dense index over the BMP keyed by a character's UTF-8 bytes rather than
// by its code, for loops from UTF-8: the bytes, aligned to the low end of a
// word `x` (one to three of them), give the keys without being decoded:
//   key1 = (x >> 8) & 0x3F7F   0 for ASCII; 0x40 | lead bits for two bytes;
//                              0x2000 | lead bits << 8 | second byte's bits
//                              for three;
//   key2 = x & 0x7F            the last byte's bits (7 for ASCII, else 6).
// The three kinds of key1 never meet, and key1 alone tells the ill-formed
// three-byte forms (overlong ones, surrogates) apart: they key the block of
// zeros.  So one lookup in two levels both decodes and maps a character
// whose lead byte and length agree (utf8_lead_len); 0 is "no value".  Made
// at compile time from a mapping's flat BMP array (bmp_index.h).

#include <stdint.h>

#include "bmp_index.h"

// The number of bytes a lead byte begins for these loops: 1-3, and 0 for a
// byte that begins no BMP character of more than nothing (a continuation
// byte, 0xC0, 0xC1, a four-byte lead, 0xF5-0xFF) or U+0000, which the
// engine's loop converts.
inline constexpr struct utf8_lead_table {
    uint8_t len[256];
    uint8_t shift[256]; // aligns the character's bytes in a big-endian word
    constexpr utf8_lead_table() : len{}, shift{} {
        for (unsigned b = 0; b < 256; ++b) {
            unsigned n = b >= 0x01 && b < 0x80   ? 1
                         : b >= 0xC2 && b < 0xE0 ? 2
                         : b >= 0xE0 && b < 0xF0 ? 3
                                                 : 0;
            len[b] = (uint8_t)n;
            shift[b] = (uint8_t)(n ? 32 - 8 * n : 0);
        }
    }
} UTF8_LEADS;

constexpr uint32_t utf8_key1(uint32_t x) { return (x >> 8) & 0x3F7F; }
constexpr uint32_t utf8_key2(uint32_t x) { return x & 0x7F; }

// The bytes of a BMP code's UTF-8 form, aligned to the low end.
constexpr uint32_t utf8_aligned_bytes(uint32_t code) {
    if (code < 0x80)
        return code;
    if (code < 0x800)
        return (0xC0 | code >> 6) << 8 | (0x80 | (code & 0x3F));
    return (0xE0 | code >> 12) << 16 | (0x80 | (code >> 6 & 0x3F)) << 8 | (0x80 | (code & 0x3F));
}

// Blocks of 64 values, one per 64 codes with a value above U+007F; ASCII
// takes the 128 values after the 128 zeros.
constexpr unsigned utf8_keyed_blocks(const bmp_flat &flat) {
    unsigned used = 0;
    for (unsigned block = 2; block < 0x10000 / 64; ++block)
        for (unsigned lo = 0; lo < 64; ++lo)
            if (flat.value[block * 64 + lo] != 0) {
                ++used;
                break;
            }
    return used;
}

template <unsigned Blocks> struct utf8_keyed_index {
    static constexpr unsigned KEY1_COUNT = 0x3F80;
    uint16_t block_start[KEY1_COUNT];
    // Zeros, ASCII, the blocks, and 64 more zeros, so that a key2 of up to
    // 0x7F stays inside the array whatever key1 is.
    uint16_t value[128 + 128 + Blocks * 64 + 64];

    // Inlined wherever it is called, as bmp_index's lookups are.
    [[gnu::always_inline]] uint32_t lookup(uint32_t x) const {
        return value[block_start[utf8_key1(x)] + utf8_key2(x)];
    }
};

template <unsigned Blocks>
constexpr utf8_keyed_index<Blocks> fold_utf8_keyed(const bmp_flat &flat) {
    utf8_keyed_index<Blocks> index{};
    index.block_start[0] = 128;
    for (unsigned code = 0; code < 0x80; ++code)
        index.value[128 + code] = flat.value[code];
    unsigned next = 256;
    for (unsigned block = 2; block < 0x10000 / 64; ++block) {
        bool any = false;
        for (unsigned lo = 0; lo < 64; ++lo)
            any = any || flat.value[block * 64 + lo] != 0;
        if (!any)
            continue;
        index.block_start[utf8_key1(utf8_aligned_bytes(block * 64))] = (uint16_t)next;
        for (unsigned lo = 0; lo < 64; ++lo)
            index.value[next + lo] = flat.value[block * 64 + lo];
        next += 64;
    }
    return index;
}

// The index of an encoding's reverse mapping (E::reverse_flat(), encoding
// traits, with its count of blocks E::utf8_keyed_blocks), once per module
// however many builds of a bulk step read it (modules/pair_bulk.cpp), made
// once for the build in an object of its own (utf8_keyed_<index>.cpp).
template <class E> struct utf8_keyed_home {
    static const utf8_keyed_index<E::utf8_keyed_blocks> index;
};
// Defined in that one object only, on purpose: clang would warn at every use.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wundefined-var-template"
#endif
template <class E> inline constexpr const auto &UTF8_KEYED_OF = utf8_keyed_home<E>::index;
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

#endif
