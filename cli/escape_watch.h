#ifndef ICVCONV_ESCAPE_WATCH_H
#define ICVCONV_ESCAPE_WATCH_H

// Text that already looks like a hex escape ("IL--" or "NI--" and two hex
// digits) cannot be told from a real one by a later restore: the watch
// finds the first such text of a run.  Candidates are found by the
// prefix's bytes in the input and confirmed by a decoder of its own, which
// reads them as characters.

#include <stdint.h>

#include <deque>
#include <string>
#include <vector>

#include "decoder.h"
#include "history.h"
#include "position.h"

class escape_watch {
public:
    // Watches for the prefix `codes`, whose bytes in the input are `prefix`;
    // an empty prefix watches nothing.  False when the decoder cannot be
    // had, which leaves nothing to watch.
    bool open(const std::string &from, const std::vector<uint32_t> &codes,
              const std::string &prefix);
    // Whether the prefix watched is "IL--" (illegal input), not "NI--".
    bool illegal() const { return !codes_.empty() && codes_[0] == 'I'; }
    // A new file.
    void restart();
    // The n bytes just appended to `h` (none at the end of the file, where
    // every candidate kept counts): true, once a run, with where the first
    // text that looks like an escape begins.
    bool look(const input_history &h, const unsigned char *p, size_t n, position &found);
    // The decoder reads up to `to` if it stands below `floor`, the oldest
    // byte `h` will keep; false when it cannot read (errno).
    bool catch_up(const input_history &h, uint64_t floor, uint64_t to);

private:
    bool is_escape_at(const input_history &h, uint64_t off);

    decoder reader_;
    std::vector<uint32_t> codes_;
    std::string prefix_;
    std::string tail_;                  // the last bytes read, for escapes cut by a read
    std::deque<decoder::character> chars_; // read ahead by the decoder
    bool found_ = false;
};

#endif
