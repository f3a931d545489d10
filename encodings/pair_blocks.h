#ifndef PAIR_BLOCKS_H
#define PAIR_BLOCKS_H

// Where characters begin in a block of up to 64 bytes of a two-byte encoding whose
// characters are an ASCII byte or a pair with a high lead byte (EUC-KR,
// CP949), for loops that walk a block by its character starts.  The block
// begins at a character boundary; `high` is the mask of its bytes 0x80-0xFF.
// In each run of high bytes every other one from the run's start is a lead;
// every ASCII byte begins a character unless a lead just before it makes it
// a trail (CP949's trails include ASCII letters; in EUC-KR such a pair is
// illegal, and a loop stops at its lead anyway).  *leads gets the leads.

#include <stdint.h>

inline uint64_t pair_block_starts(uint64_t high, uint64_t *leads) {
    const uint64_t even = 0x5555555555555555u, odd = 0xAAAAAAAAAAAAAAAAu;
    uint64_t run_starts = high & ~(high << 1);
    // Adding a run's start bit clears the whole run: that picks out the runs
    // that start at an even position.
    uint64_t even_runs = high & ~(high + (run_starts & even));
    uint64_t l = (even_runs & even) | (high & ~even_runs & odd);
    *leads = l;
    return (~high & ~(l << 1)) | l;
}

#endif
