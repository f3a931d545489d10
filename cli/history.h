#ifndef ICVCONV_HISTORY_H
#define ICVCONV_HISTORY_H

// The bytes of the current input file, for the decoders that follow the
// conversion from behind (see decoder.h).  A regular file is read again
// where it stands; anything else is kept in memory, up to a bound, and the
// decoders catch up before older bytes are let go.

#include <stdint.h>
#include <sys/types.h>

#include <vector>

class input_history {
public:
    static constexpr size_t MEMORY_BOUND = 16u << 20;

    // Begins a file read from fd (-1: a source without a descriptor).  A
    // regular file is read again with pread, from where fd stands now.
    void start(int fd);
    // Every byte read, in order.
    void append(const unsigned char *p, size_t n);
    // The offset after the last byte appended, and the oldest one there.
    uint64_t end() const { return end_; }
    uint64_t floor() const { return fd_ >= 0 ? 0 : base_; }
    // Up to n bytes from `off` into buf: the count, 0 at the end or below
    // the floor, -1 with errno when reading again fails.
    ssize_t fetch(uint64_t off, unsigned char *buf, size_t n) const;
    // The floor that makes room for `more` bytes within the bound.
    uint64_t floor_for(size_t more) const;
    void raise_floor(uint64_t off);

private:
    int fd_ = -1;          // the regular file read again, or -1
    off_t fd_start_ = 0;   // where fd stood at the start
    uint64_t end_ = 0;
    std::vector<unsigned char> kept_; // bytes [base_, end_) from kept_[start_]
    size_t start_ = 0;
    uint64_t base_ = 0;
};

#endif
