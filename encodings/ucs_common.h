#ifndef UCS_COMMON_H
#define UCS_COMMON_H

// The byte-order word of the UCS-4 encoding: one per handle and direction.
// Bits 0-3 endian_known, 4-7 endian_little, 8-11 bom_done; only the values
// 0x000 (unsettled) and 0x101 (settled: big-endian, no mark) are ever stored.

#include <stddef.h>
#include <stdint.h>

inline constexpr uint32_t UCS_ENDIAN_KNOWN = 0x00Fu;
inline constexpr uint32_t UCS_FIELDS = 0xFFFu;
inline constexpr uint32_t UCS_SETTLED = 0x101u;

int init_unicode_udata(void **udata);

inline void assign_endianness(uint32_t *word) {
    *word = (*word & ~UCS_FIELDS) | UCS_SETTLED;
}

// The input is not examined: this encoding is big-endian whatever it holds.
inline void set_endianness(uint32_t *word, const unsigned char *) {
    assign_endianness(word);
}

inline bool ucs_unsettled(const void *udata) {
    return udata != NULL && (*static_cast<const uint32_t *>(udata) & UCS_ENDIAN_KNOWN) == 0;
}

#endif
