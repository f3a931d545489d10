#ifndef ICVCONV_POSITION_H
#define ICVCONV_POSITION_H

// Where in an input file a byte stands: its offset, and the line and column
// it falls on, both from 1.  Lines end at U+000A and columns count
// characters, as the input's decoder reads them (see decoder.h).

#include <stdint.h>

#include <string>

struct position {
    unsigned long long offset = 0, line = 1, column = 1;

    // Moves past one decoded character, whose code is `code`.
    void pass(uint32_t code) {
        if (code == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    // "FILE:LINE:COLUMN (byte OFFSET)"
    std::string describe(const std::string &file) const;
    void append_to(std::string &to, const std::string &file) const;
};

#endif
