#ifndef ICVCONV_INPUT_POSITIONS_H
#define ICVCONV_INPUT_POSITIONS_H

// Where the input's bytes stand: the bytes of the current file and two
// decoders (decoder.h) that read them again behind the conversion.  The
// follower replaces bad sequences: positions, lengths, characters.  The
// scout drops them: the characters the target lacks are counted on it, and
// the "?" codes the follower writes and it does not count the illegal
// sequences of a lossy run.

#include <stdint.h>

#include <string>

#include "decoder.h"
#include "history.h"

class input_positions {
public:
    // Decoders of FROM; false with the library's reason.
    bool open(const std::string &from, std::string &why);
    // A new file read from fd (see input_history::start).
    void start(int fd);
    void append(const unsigned char *p, size_t n) { history_.append(p, n); }

    const input_history &history() const { return history_; }
    decoder &follower() { return follow_; }
    decoder &scout() { return scout_; }
    // Illegal sequences the two have read differently so far.
    uint64_t sequences() const { return follow_.questions() - scout_.questions(); }

    // The oldest byte that appending `more` bytes keeps; above the current
    // one, the decoders must first read up to it (catch_up).
    uint64_t floor_for(size_t more) const { return history_.floor_for(more); }
    bool floor_rises(uint64_t floor) const { return floor > history_.floor(); }
    // The decoders read up to `to` where they stand below `floor`; false
    // when they cannot (errno).
    bool catch_up(uint64_t floor, uint64_t to);
    void raise_floor(uint64_t floor) { history_.raise_floor(floor); }

private:
    input_history history_;
    decoder follow_, scout_;
};

#endif
