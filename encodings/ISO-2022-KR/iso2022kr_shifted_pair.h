#ifndef ISO2022KR_SHIFTED_PAIR_H
#define ISO2022KR_SHIFTED_PAIR_H

// Two bytes read in the shifted state mean what EUC-KR's bytes with the high
// bits set mean, and EUC-KR's dense index has no pair with a byte from
// 0x80-0xA0 or 0xFF; so once bytes from 0x80 are refused, setting the high
// bits makes EUC-KR's index (and any table keyed like it) the index of the
// shifted pairs, with 0 wherever a byte lies outside 0x21-0x7E.

#include <stdint.h>

#include "euckr_index.h"

// The key into EUC-KR's tables of the bytes b0 b1 (big-endian in `raw`)
// read in the shifted state, or 0 (a key with no value) when one of them is
// from 0x80.
constexpr unsigned iso2022kr_shifted_key(unsigned raw) { return raw & 0x8080 ? 0 : raw | 0x8080; }

// The value of the pair b0 b1 read in the shifted state; 0: not a pair.
inline uint32_t iso2022kr_shifted_pair(unsigned raw) {
    return EUCKR_INDEX.ucs[iso2022kr_shifted_key(raw)];
}

#endif
