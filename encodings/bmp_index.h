#ifndef BMP_INDEX_H
#define BMP_INDEX_H

// A dense index over the Basic Multilingual Plane in two levels: the high
// byte of a code picks a block of 256 values, the low byte the value in it.
// All blocks without a value share one block of zeros, so the index holds
// only the blocks a mapping uses (a few hundred bytes each).  It is made at
// compile time from a flat array of all 65,536 values, which a mapping
// builds from its generated tables; 0 means "no value".  Two loads and no
// branch, where the table search takes a dozen dependent steps.

#include <stdint.h>

struct bmp_flat {
    uint16_t value[0x10000];
};

// Blocks with a value, plus the shared block of zeros.
constexpr unsigned bmp_blocks_used(const bmp_flat &flat) {
    unsigned used = 1;
    for (unsigned hi = 0; hi < 256; ++hi)
        for (unsigned lo = 0; lo < 256; ++lo)
            if (flat.value[hi << 8 | lo] != 0) {
                ++used;
                break;
            }
    return used;
}

template <unsigned Blocks> struct bmp_index {
    // The first value of each high byte's block; entry 256 stands for every
    // code above the BMP.
    uint16_t block_start[257];
    uint16_t value[Blocks * 256];

    // The value of a code of any size (0 above the BMP).  The lookups are
    // inlined wherever they are called, also without optimisation: the
    // objects of a bulk step built for a higher CPU level must hold no copy
    // of their own that the linker could keep for every caller
    // (modules/pair_bulk.cpp).
    [[gnu::always_inline]] uint32_t lookup(uint32_t code) const {
        uint32_t hi = code >> 8;
        hi = hi < 256 ? hi : 256;
        return value[block_start[hi] + (code & 0xFF)];
    }
    // The value of a code known to be in the BMP.
    [[gnu::always_inline]] uint32_t lookup_bmp(uint32_t code) const {
        return value[block_start[code >> 8 & 0xFF] + (code & 0xFF)];
    }
};

template <unsigned Blocks> constexpr bmp_index<Blocks> fold_bmp(const bmp_flat &flat) {
    static_assert(Blocks * 256 <= 0x10000, "block offsets are 16 bits");
    bmp_index<Blocks> index{};
    unsigned next = 1; // block 0 is the zeros
    for (unsigned hi = 0; hi < 256; ++hi) {
        bool any = false;
        for (unsigned lo = 0; lo < 256; ++lo)
            any = any || flat.value[hi << 8 | lo] != 0;
        if (!any)
            continue;
        index.block_start[hi] = (uint16_t)(next * 256);
        for (unsigned lo = 0; lo < 256; ++lo)
            index.value[next * 256 + lo] = flat.value[hi << 8 | lo];
        ++next;
    }
    return index;
}

// The flat values themselves, for vector loops that gather them: two
// values more, so that a 32-bit gather at U+FFFF stays inside.
struct bmp_gather_table {
    uint16_t value[0x10000 + 2];
};

constexpr bmp_gather_table gather_table_of(const bmp_flat &flat) {
    bmp_gather_table t{};
    for (unsigned code = 0; code < 0x10000; ++code)
        t.value[code] = flat.value[code];
    return t;
}

#endif
