#ifndef ICVCONV_HISTORY_H
#define ICVCONV_HISTORY_H

// The bytes of the current input file, for the decoders that follow the
// conversion from behind (see decoder.h).  A regular file is read again
// where it stands.  Anything else is kept: in memory up to a bound, then in
// an unnamed temporary file; where that cannot be had, only the last bytes
// are kept in memory, and the decoders catch up before older ones go.

#include <stdint.h>
#include <sys/types.h>

#include <vector>

class input_history {
public:
    static constexpr size_t MEMORY_BOUND = 16u << 20;

    input_history() = default;
    input_history(const input_history &) = delete;
    input_history &operator=(const input_history &) = delete;
    ~input_history();

    // Begins a file read from fd (-1: a source without a descriptor).  A
    // regular file is read again with pread, from where fd stands now.
    void start(int fd);
    // Every byte read, in order.
    void append(const unsigned char *p, size_t n);
    // The offset after the last byte appended, and the oldest one there.
    uint64_t end() const { return end_; }
    uint64_t floor() const { return base_ > spooled_ ? base_ : 0; }
    // Up to n bytes from `off` into buf: the count, 0 at the end or below
    // the floor, -1 with errno when reading again fails.
    ssize_t fetch(uint64_t off, unsigned char *buf, size_t n) const;
    // The floor that appending `more` bytes needs.
    uint64_t floor_for(size_t more) const;
    void raise_floor(uint64_t off);

private:
    bool spool(const unsigned char *p, size_t n);
    void close_spool();

    int fd_ = -1;          // the regular file read again, or -1
    off_t fd_start_ = 0;   // where fd stood at the start
    uint64_t end_ = 0;
    int spool_ = -1;            // the temporary file, holding bytes [0, spooled_)
    uint64_t spooled_ = 0;
    bool spool_failed_ = false; // none could be had or written: memory only
    std::vector<unsigned char> kept_; // bytes [base_, end_) from kept_[start_]
    size_t start_ = 0;
    uint64_t base_ = 0;
};

#endif
