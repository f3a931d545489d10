#ifndef ICVCONV_DECODER_H
#define ICVCONV_DECODER_H

// A decoder reads the input again, behind the main conversion, through
// FROM -> UCS-4BE: it knows the input's characters and so where each byte
// stands.  Lines end at U+000A and columns count the codes it writes: a bad
// sequence, which it replaces by "?", is one column; bytes that give no
// character (shifts, byte-order marks) none.  Where FROM writes U+000A as
// the byte 0A, an 0A inside a bad sequence still ends its line: the next
// character stands in column 1 of the next line.  It goes from the start of
// the file in its own state, so it reads every byte as the main conversion
// did, stateful encodings included, and it moves only when something asks
// for a position, a length or the characters: a clean file costs nothing.

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "conversion.h"
#include "history.h"
#include "position.h"

class decoder {
public:
    // FROM -> UCS-4BE under `flags` (ICVF_SUBST_ILLEGAL or ICVF_DROP_ILLEGAL).
    bool open(const std::string &from, unsigned flags, std::string &error);
    bool is_open() const { return cd_.is_open(); }
    // A new file: the initial state, at byte 0, line 1, column 1.
    void restart();
    const position &at() const { return at_; }
    // The "?" codes written so far in this file.
    uint64_t questions() const { return questions_; }

    // Decodes up to `target` in whole blocks; `each`, when given, gets the
    // UCS-4BE codes of each block.  Stops short of a target inside a
    // character.  False when the bytes cannot be read again (errno).
    using codes_fn = std::function<void(const unsigned char *ucs4, size_t n)>;
    bool follow(const input_history &h, uint64_t target, const codes_fn &each = nullptr);

    // One character before `limit`: where it starts, its code and length.
    struct character {
        position at;
        uint32_t code = 0;
        size_t length = 0;
    };
    // 1 with the next character, 0 when none begins before `limit`, -1
    // when the bytes cannot be read again.
    int next(const input_history &h, uint64_t limit, character &c);

    // Passes the illegal sequence it stands at, as one column; returns its
    // length, 0 when it stands at none.
    size_t pass_bad(const input_history &h);

private:
    bool load(const input_history &h, uint64_t limit, const unsigned char *&p, size_t &n);
    void take(const unsigned char *ucs4, size_t n, const codes_fn &each);
    void after_bad(const unsigned char *bytes, size_t n);
    size_t segment(const unsigned char *p, size_t n) const;

    conversion cd_;
    position at_;
    uint64_t questions_ = 0;
    bool line_byte_ = false; // FROM reads the byte 0A alone as U+000A
    std::vector<unsigned char> window_; // bytes [window_at_, window_at_ + window_len_)
    uint64_t window_at_ = 0;
    size_t window_len_ = 0;
    std::vector<char> out_;
};

#endif
