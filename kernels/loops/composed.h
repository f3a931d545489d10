#ifndef COMPOSED_H
#define COMPOSED_H

// The loop of a pair whose families have no loop between them but each has
// its halves (kernels/<family>/<family>_halves.h, named by CMake as
// ICV_FROM_HALVES_H and ICV_TO_HALVES_H): a block of the source's plain
// characters decoded into UCS-4 on the stack by the source's half, then
// encoded by the target's half, with no turn of the engine's loop between.
//
// The block's characters are converted exactly as turns would convert
// them, and the step stops where a turn must decide: where the source's
// half stops (a character that needs a turn), or where the target's half
// stops (a character it lacks, too little room).  In the second case the
// source's state goes back to the block's start and its half runs again
// with room for exactly the characters written, which leaves the input and
// the source's state just after the last of them.  So does a block that
// fills the output: the source's half then stops before any shift after
// the last character, as the engine's loop takes no turn without room.

#include "loop_common.h"

#include ICV_FROM_HALVES_H
#include ICV_TO_HALVES_H

namespace {

template <class Decode, class Encode> void composed_bulk(generic_state *st, cursor &c) {
    // Characters a block: the source's steps go one character at a time in
    // the last 128 bytes of their room, a small share of 4 KiB.
    constexpr size_t UNITS = 1024;
    alignas(64) unsigned char block[4 * UNITS];
    uint32_t saved_bytes_len = st->saved_bytes_len;
    while (c.in_left != 0 && c.out_left != 0) {
        auto mark = Decode::save(st);
        cursor d{c.in, c.in_left, block, sizeof block};
        Decode::step(st, d);
        size_t decoded = sizeof block - d.out_left;
        cursor e{block, decoded, c.out, c.out_left};
        if (decoded != 0)
            Encode::step(st, e);
        size_t encoded = decoded - e.in_left;
        bool short_of_block = encoded != decoded || (decoded != 0 && e.out_left == 0);
        if (short_of_block) {
            Decode::restore(st, mark);
            d = cursor{c.in, c.in_left, block, encoded};
            if (encoded != 0)
                Decode::step(st, d);
        }
        if (e.out != c.out)
            saved_bytes_len = 0;
        c.in = d.in;
        c.in_left = d.in_left;
        c.out = e.out;
        c.out_left = e.out_left;
        // The source's half stopped before a character that needs a turn.
        if (short_of_block || d.out_left >= 4)
            break;
    }
    st->saved_bytes_len = saved_bytes_len;
}

template <class From, class To> struct family_ops : plain_ops<From, To> {
    using decode = ICV_FROM_HALF<From>;
    using encode = ICV_TO_HALF<To>;
    static int read(generic_state *st, const unsigned char *in, size_t left, uint32_t *inc) {
        if constexpr (requires { &decode::read; })
            return decode::read(st, in, left, inc);
        else
            return generic_ops::read(st, in, left, inc);
    }
    static void bulk(generic_state *st, cursor &c) { composed_bulk<decode, encode>(st, c); }
};

} // namespace

#endif
