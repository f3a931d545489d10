#ifndef UCS_COMMON_H
#define UCS_COMMON_H

// The byte-order word of the UCS-4 encoding: one per handle and direction.
// Bits 0-3 endian_known, 4-7 endian_little, 8-11 bom_done; only the values
// 0x000 (unsettled) and 0x101 (settled: big-endian, no mark) are ever stored.

#include <stdint.h>

inline constexpr uint32_t UCS_ENDIAN_KNOWN = 0x00Fu;
inline constexpr uint32_t UCS_FIELDS = 0xFFFu;
inline constexpr uint32_t UCS_SETTLED = 0x101u;

int init_unicode_udata(void **udata);
void assign_endianness(uint32_t *word);
void set_endianness(uint32_t *word, const unsigned char *inbuf);

#endif
