#ifndef OUTPUT_WINDOW_H
#define OUTPUT_WINDOW_H

// The bulk steps of the specialised loops write each character with one
// whole-word store (two bytes for a pair, four for a UTF-8 form), which runs
// past the character's last byte; the next character's store covers what
// ran over.  The caller's buffer past the last character must still hold
// what it held, as the engine's loop leaves it, so a block first saves the
// window of output it may touch and afterwards puts back the bytes after
// its last character.

#include <stddef.h>
#include <string.h>

template <size_t Size> struct output_window {
    static constexpr size_t OVERRUN = 4; // the most a store runs past a character
    unsigned char saved[Size];
    const unsigned char *base = nullptr;

    // `o` has at least Size bytes of room.
    void save(const unsigned char *o) {
        base = o;
        memcpy(saved, o, Size);
    }
    // The block wrote [base, o) and overran it by less than OVERRUN bytes.
    void restore(unsigned char *o) const { memcpy(o, saved + (o - base), OVERRUN); }
    // Characters of a block may write up to here.
    static constexpr size_t usable() { return Size - OVERRUN; }
};

#endif
