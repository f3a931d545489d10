/*
 * Lets input that has already been consumed be fetched again by its offset. start chooses the
 * source, append extends it and fetch reads from it. For a seekable, non-empty regular file only
 * the end offset moves; otherwise bytes [0, spooled_) lie in the temporary file and [base_, end_)
 * in memory, and the two ranges never leave a gap unless raise_floor drops bytes.
 */
#include "history.h"

#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

bool write_all(int fd, const unsigned char *p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= (size_t)w;
    }
    return true;
}

// A file without a name in the temporary folder, gone when it is closed.
int unnamed_temporary_file() {
    const char *dir = getenv("TMPDIR");
    if (!dir || !*dir)
        dir = "/tmp";
    int fd = open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    // Where O_TMPFILE is refused, a named file unlinked at once does the same: the open descriptor
    // keeps its bytes reachable.
    std::string path = std::string(dir) + "/.icvconv-input-XXXXXX";
    fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd >= 0)
        unlink(path.c_str());
    return fd;
}

} // namespace

input_history::~input_history() { close_spool(); }

void input_history::close_spool() {
    if (spool_ >= 0)
        close(spool_);
    spool_ = -1;
}

// The descriptor is borrowed: only the temporary file is ever closed here.
void input_history::start(int fd) {
    close_spool();
    fd_ = -1;
    end_ = base_ = spooled_ = 0;
    spool_failed_ = false;
    kept_.clear();
    start_ = 0;
    struct stat sb;
    // A regular file of size 0 may be a generated one (/proc) that reads
    // differently each time: kept as a stream's bytes are.
    if (fd >= 0 && fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode) && sb.st_size > 0) {
        off_t at = lseek(fd, 0, SEEK_CUR);
        if (at >= 0) {
            fd_ = fd;
            fd_start_ = at;
        }
    }
}

// Moves what memory holds, and the new bytes, into the temporary file.
bool input_history::spool(const unsigned char *p, size_t n) {
    if (spool_ < 0) {
        spool_ = unnamed_temporary_file();
        // Memory is cleared only after this write succeeds, so a failure here loses nothing.
        if (spool_ < 0 || !write_all(spool_, kept_.data() + start_, kept_.size() - start_)) {
            close_spool();
            return false;
        }
        spooled_ = end_;
        kept_.clear();
        start_ = 0;
        base_ = spooled_;
    }
    // A failed write may leave part of p in the file, but spooled_ does not move, and fetch reads
    // nothing beyond it.
    if (!write_all(spool_, p, n))
        return false;
    spooled_ += n;
    base_ = spooled_;
    return true;
}

void input_history::append(const unsigned char *p, size_t n) {
    if (fd_ >= 0 || n == 0) {
        end_ += n;
        return;
    }
    bool over = end_ - base_ + n > MEMORY_BOUND;
    if (!spool_failed_ && (spool_ >= 0 || over)) {
        bool had_file = spool_ >= 0;
        if (spool(p, n)) {
            end_ += n;
            return;
        }
        // From here on memory only; what the file took stays readable.
        spool_failed_ = true;
        // Memory takes over exactly where the file ends, as kept_ is empty by now.
        if (had_file)
            base_ = end_;
    }
    // Dropped bytes are erased only once they make up half of the buffer, so an erase never moves
    // more bytes than it frees.
    if (start_ > 0 && start_ >= kept_.size() / 2) {
        kept_.erase(kept_.begin(), kept_.begin() + (ptrdiff_t)start_);
        start_ = 0;
    }
    kept_.insert(kept_.end(), p, p + n);
    end_ += n;
}

ssize_t input_history::fetch(uint64_t off, unsigned char *buf, size_t n) const {
    if (off >= end_ || off < floor())
        return 0;
    if (n > end_ - off)
        n = (size_t)(end_ - off);
    int fd = fd_ >= 0 ? fd_ : off < spooled_ ? spool_ : -1;
    if (fd >= 0) {
        off_t start = fd == fd_ ? fd_start_ : 0;
        // A read never crosses from file to memory: with spooled_ at 100, asking for 30 bytes at
        // 90 returns 10, and the next call at 100 reads memory.
        if (fd == spool_ && n > spooled_ - off)
            n = (size_t)(spooled_ - off);
        size_t got = 0;
        while (got < n) {
            ssize_t r = pread(fd, buf + got, n - got, start + (off_t)(off + got));
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                return -1;
            }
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
    if (fd_ >= 0 || !spool_failed_ || end_ - base_ + more <= MEMORY_BOUND)
        return floor();
    // With 20 MiB appended, base_ at 5 MiB and 2 MiB to come, the floor must be 6 MiB, which
    // leaves exactly 16 MiB held afterwards.
    return end_ + more - MEMORY_BOUND;
}

void input_history::raise_floor(uint64_t off) {
    if (fd_ >= 0 || off <= base_)
        return;
    if (off > end_)
        off = end_;
    // Only the start index moves; a later append reclaims the room. The clamp to end_ keeps the
    // index inside kept_.
    start_ += (size_t)(off - base_);
    base_ = off;
}
