#ifndef WORD_ACCESS_H
#define WORD_ACCESS_H

// Unaligned loads and stores of whole words in a fixed byte order, for the
// loops that move several bytes of a character at once.  memcpy compiles to
// one move (or a byte-swapping move where the host order differs).

#include <stdint.h>
#include <string.h>

inline uint32_t load_be32(const unsigned char *p) {
    uint32_t w;
    memcpy(&w, p, 4);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    w = __builtin_bswap32(w);
#endif
    return w;
}

inline uint16_t load_be16(const unsigned char *p) {
    uint16_t w;
    memcpy(&w, p, 2);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    w = __builtin_bswap16(w);
#endif
    return w;
}

// The low byte of `w` goes first.
inline void store_le16(unsigned char *p, uint32_t w) {
    uint16_t v = (uint16_t)w;
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap16(v);
#endif
    memcpy(p, &v, 2);
}

inline void store_le32(unsigned char *p, uint32_t w) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    w = __builtin_bswap32(w);
#endif
    memcpy(p, &w, 4);
}

// The inc of a character of one byte or a pair (0x01-0x7F, 0x8141-0xFEFE)
// as its bytes in writing order, the first in the low 8 bits: one
// little-endian 16-bit store writes a pair.
constexpr uint16_t inc_bytes_in_order(uint32_t inc) {
    return (uint16_t)(inc < 0x100 ? inc : (inc >> 8) | (inc & 0xFF) << 8);
}

// How many bytes such a value stands for: 1 below 0x100, else 2.  Written
// as arithmetic, so that a loop does not branch on the kind of character.
constexpr unsigned bytes_in_order_len(uint32_t bytes) { return 1 + ((bytes + 0xFF00) >> 16); }

#endif
