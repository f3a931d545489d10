#ifndef ICVCONV_POSITION_H
#define ICVCONV_POSITION_H

// Where in an input file a byte stands: its offset, and the line (counted
// by LF bytes) and column (counted by characters) it falls on, both from 1.

#include <stddef.h>

#include <string>

// How many bytes the character at `p` occupies in the source encoding, as
// far as counting columns goes: pairs for the EUC encodings, four bytes for
// UCS-4 and UTF-32, single bytes otherwise.
enum class char_rule { single, euc_pairs, four_bytes };
char_rule char_rule_for(const std::string &encoding);

struct position {
    unsigned long long offset = 0, line = 1, column = 1;

    // Moves past n bytes of well-formed text.
    void advance(const unsigned char *bytes, size_t n, char_rule rule);
    // Moves past one bad sequence of n bytes, which counts as one character.
    void advance_bad(size_t n);
    // "FILE:LINE:COLUMN (byte OFFSET)"
    std::string describe(const std::string &file) const;
    void append_to(std::string &to, const std::string &file) const;
};

#endif
