/* Turns fuzzer bytes into text the specialised loop's blocks must see: long
 * runs of valid pairs from anywhere in the table (at any alignment, so every
 * slot of a 32-byte block), runs of ASCII, and blocks that change kind at a
 * chosen rhythm.  Plain C, for the MemorySanitizer target too.
 *
 * Each operation is one byte, its top two bits the kind, the rest a count:
 *   00 n: n+1 mapped pairs in table order from the index in the next two bytes
 *   01 n: n+1 ASCII bytes counting up from the next byte (masked to 7 bits)
 *   10 n: four times (n & 7) ASCII bytes then (n >> 3) + 1 pairs, from the
 *         index in the next two bytes
 *   11 n: the next n+1 bytes as they are */
#ifndef FUZZ_EXPAND_H
#define FUZZ_EXPAND_H

#include <stddef.h>
#include <stdint.h>

#include "euckr_ucs4be_model.h"

static inline size_t fuzz_expand(const uint8_t *data, size_t n, unsigned char *out, size_t cap) {
    const uint16_t *pairs;
    size_t npairs = ref_mapped_pairs(&pairs);
    size_t len = 0, i = 0;
#define FUZZ_PUT(b)              \
    do {                         \
        if (len == cap)          \
            return len;          \
        out[len++] = (unsigned char)(b); \
    } while (0)
    while (i < n) {
        unsigned op = data[i++], count = (op & 0x3F) + 1;
        size_t index = 0;
        if ((op >> 6) == 0 || (op >> 6) == 2) {
            index = i + 1 < n ? (size_t)(data[i] | data[i + 1] << 8) : 0;
            i += 2;
        }
        switch (op >> 6) {
        case 0:
            for (unsigned k = 0; k < count; ++k) {
                uint16_t code = pairs[(index + k) % npairs];
                FUZZ_PUT(code >> 8);
                FUZZ_PUT(code);
            }
            break;
        case 1: {
            unsigned c = i < n ? data[i++] : 'a';
            for (unsigned k = 0; k < count; ++k)
                FUZZ_PUT((c + k) & 0x7F);
            break;
        }
        case 2:
            for (unsigned round = 0; round < 4; ++round) {
                for (unsigned k = 0; k < (op & 7); ++k)
                    FUZZ_PUT('a' + k);
                for (unsigned k = 0; k <= ((op >> 3) & 7); ++k) {
                    uint16_t code = pairs[index++ % npairs];
                    FUZZ_PUT(code >> 8);
                    FUZZ_PUT(code);
                }
            }
            break;
        default:
            for (unsigned k = 0; k < count && i < n; ++k)
                FUZZ_PUT(data[i++]);
            break;
        }
    }
#undef FUZZ_PUT
    return len;
}

#endif
