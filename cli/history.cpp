#include "history.h"

#include <stddef.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

void input_history::start(int fd) {
    fd_ = -1;
    end_ = base_ = 0;
    kept_.clear();
    start_ = 0;
    struct stat sb;
    // A regular file of size 0 may be a generated one (/proc) that reads
    // differently each time: kept in memory.
    if (fd >= 0 && fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode) && sb.st_size > 0) {
        off_t at = lseek(fd, 0, SEEK_CUR);
        if (at >= 0) {
            fd_ = fd;
            fd_start_ = at;
        }
    }
}

void input_history::append(const unsigned char *p, size_t n) {
    end_ += n;
    if (fd_ >= 0 || n == 0)
        return;
    if (start_ > 0 && start_ >= kept_.size() / 2) {
        kept_.erase(kept_.begin(), kept_.begin() + (ptrdiff_t)start_);
        start_ = 0;
    }
    kept_.insert(kept_.end(), p, p + n);
}

ssize_t input_history::fetch(uint64_t off, unsigned char *buf, size_t n) const {
    if (off >= end_ || off < floor())
        return 0;
    if (n > end_ - off)
        n = (size_t)(end_ - off);
    if (fd_ >= 0) {
        size_t got = 0;
        while (got < n) {
            ssize_t r = pread(fd_, buf + got, n - got, fd_start_ + (off_t)(off + got));
            if (r < 0)
                return -1;
            if (r == 0)
                break; // the file shrank under us
            got += (size_t)r;
        }
        return (ssize_t)got;
    }
    memcpy(buf, kept_.data() + start_ + (off - base_), n);
    return (ssize_t)n;
}

uint64_t input_history::floor_for(size_t more) const {
    if (fd_ >= 0 || end_ - base_ + more <= MEMORY_BOUND)
        return floor();
    return end_ + more - MEMORY_BOUND;
}

void input_history::raise_floor(uint64_t off) {
    if (fd_ >= 0 || off <= base_)
        return;
    if (off > end_)
        off = end_;
    start_ += (size_t)(off - base_);
    base_ = off;
}
