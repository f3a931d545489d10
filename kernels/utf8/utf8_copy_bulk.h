#ifndef UTF8_COPY_BULK_H
#define UTF8_COPY_BULK_H

// The bulk step of UTF-8 -> UTF-8: well-formed characters copied as they
// stand (each the shortest form of a scalar value, U+FEFF, U+FFFE and
// U+FFFF among them), whole blocks at a time where a block breaks no rule
// (utf8_blocks.h).  A block with a fault, and the tail, go a character at a
// time, and the step stops before anything that needs a full turn: an
// ill-formed or cut sequence, a NUL in a one-shot conversion, too little
// room.

#include <string.h>

#include "conversion_loop.h"
#include "utf8_blocks.h"

inline void utf8_copy_bulk(generic_state *st, cursor &c) {
    const bool nul_stops = st->via_iconvstr != 0; // a turn's, in a one-shot conversion
    const unsigned char *in = c.in;
    const unsigned char *const end = c.in + c.in_left;
    unsigned char *out = c.out;
    size_t room = c.out_left;
#if defined(__SSE2__)
    while ((size_t)(end - in) >= UTF8_BLOCK && room >= UTF8_BLOCK + 4) {
        utf8_block b = utf8_check_block(in, nul_stops);
        if (b.broken)
            break;
        // The whole block is copied; the bytes after its last whole
        // character are put back as they were.
        unsigned char after[4];
        memcpy(after, out + b.whole, 4);
        memcpy(out, in, UTF8_BLOCK);
        memcpy(out + b.whole, after, 4);
        in += b.whole;
        out += b.whole;
        room -= b.whole;
    }
#endif
    while (in != end) {
        size_t n = utf8_whole_char(in, (size_t)(end - in), nul_stops);
        if (n == 0 || n > room)
            break;
        memcpy(out, in, n);
        in += n;
        out += n;
        room -= n;
    }
    if (out != c.out)
        st->saved_bytes_len = 0;
    c.in_left -= (size_t)(in - c.in);
    c.in = in;
    c.out = out;
    c.out_left = room;
}

#endif
