#include "output_sink.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "output_path.h"
#include "printable.h"

namespace {

constexpr size_t BUFFER = 256 * 1024;

// The file systems' way of saying that a folder cannot take a new file.
bool folder_refuses(int err) {
    return err == EACCES || err == EPERM || err == EROFS || err == ENOSPC || err == EDQUOT ||
           err == ENAMETOOLONG || err == EMLINK;
}

// A redirect cannot open a socket; icvconv connects to it, which is what
// writing to it means.  It is reached through its folder's descriptor.
int connect_socket(int dir, const std::string &base) {
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::string path = "/proc/self/fd/" + std::to_string(dir) + "/" + base;
    if (path.size() >= sizeof addr.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        int err = errno;
        close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

// Makes a new name in the folder last through a power cut, where the folder
// can be opened for that.
void sync_folder(int dir) {
    int fd = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

std::string failure(const std::string &name, const std::string &what) {
    return name + ": " + what + ": " + strerror(errno);
}

} // namespace

output_sink::output_sink() : buf_(BUFFER) {}

void output_sink::use_fd(int fd, const std::string &name) {
    fd_ = fd;
    name_ = name;
}

bool output_sink::open(const std::string &path, std::string &error) {
    if (path.empty())
        return true;
    name_ = printable(path);
    output_path where;
    if (!resolve_output_path(path, where, error))
        return false;
    if (where.fd >= 0) {
        fd_ = fcntl(where.fd, F_DUPFD_CLOEXEC, 3);
        int flags = fd_ >= 0 ? fcntl(fd_, F_GETFL) : -1;
        if (fd_ < 0 || (flags & O_ACCMODE) == O_RDONLY) {
            errno = EBADF;
            error = failure(name_, "cannot write");
            return false;
        }
        own_fd_ = true;
        return true;
    }
    dir_ = where.dir;
    base_ = where.base;
    const char *base = base_.c_str();
    int fd = openat(dir_, base, O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    struct stat sb;
    if (fd < 0 && errno == ENXIO && fstatat(dir_, base, &sb, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISSOCK(sb.st_mode))
        fd = connect_socket(dir_, base_);
    if (fd >= 0) {
        fstat(fd, &sb);
        return open_existing(fd, sb, error);
    }
    if (errno != ENOENT) {
        error = failure(name_, "cannot write");
        return false;
    }
    // A new file, with the mode a redirect gives it.
    mode_t mask = umask(0);
    umask(mask);
    new_mode_ = 0666 & ~mask;
    if (!temp_.create_in(dir_, 0666)) {
        error = failure(name_, "cannot create");
        return false;
    }
    way_ = way::replace;
    fd_ = temp_.fd();
    return true;
}

bool output_sink::open_existing(int fd, const struct stat &sb, std::string &error) {
    if (!S_ISREG(sb.st_mode)) {
        fd_ = fd;
        own_fd_ = true;
        return true;
    }
    target_fd_ = fd;
    target_ = sb;
    // To keep a copy of the old content should FILE be written in place.
    reader_fd_ = openat(dir_, base_.c_str(), O_RDONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    struct stat rb;
    if (reader_fd_ >= 0 && (fstat(reader_fd_, &rb) != 0 || rb.st_dev != sb.st_dev ||
                            rb.st_ino != sb.st_ino)) {
        close(reader_fd_);
        reader_fd_ = -1;
    }
    // More than one name: only writing into the file itself keeps them all.
    if (sb.st_nlink == 1 && temp_.create_in(dir_, 0600)) {
        way_ = way::replace;
    } else if (sb.st_nlink == 1 && !folder_refuses(errno)) {
        error = failure(name_, "cannot create a temporary file beside it");
        return false;
    } else if (temp_.create_hold(dir_)) {
        way_ = way::in_place;
    } else {
        error = failure(name_, "nowhere to hold the output until the run succeeds");
        return false;
    }
    fd_ = temp_.fd();
    return true;
}

bool output_sink::fail(const std::string &what) {
    if (failure_ == 0) {
        failure_ = errno;
        error_ = failure(name_, what);
    }
    return false;
}

bool output_sink::write_out(const char *data, size_t len) {
    while (len > 0) {
        ssize_t n = ::write(fd_, data, len);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail("write error");
        data += n;
        len -= (size_t)n;
    }
    return true;
}

bool output_sink::write(const char *data, size_t len) {
    if (failure_)
        return false;
    if (len > buf_.size() - used_ && !flush())
        return false;
    // Big pieces (clean text, a block at a time) skip the copy.
    if (used_ == 0 && len >= buf_.size() / 4)
        return write_out(data, len);
    memcpy(buf_.data() + used_, data, len);
    used_ += len;
    return true;
}

bool output_sink::flush() {
    if (failure_)
        return false;
    size_t n = used_;
    used_ = 0;
    return write_out(buf_.data(), n);
}

bool output_sink::writes_into(const struct stat &sb) const {
    struct stat out;
    return way_ == way::direct && fstat(fd_, &out) == 0 && S_ISREG(out.st_mode) &&
           out.st_dev == sb.st_dev && out.st_ino == sb.st_ino;
}

// The temporary file takes FILE's place, with FILE's owner and mode.
bool output_sink::replace_file() {
    int fd = temp_.fd();
    if (target_fd_ >= 0) {
        struct stat now;
        if (fstat(fd, &now) != 0)
            return fail("write error");
        // Where FILE's owner cannot be given to new content, FILE keeps its
        // owner as a redirect would: the output goes into FILE itself.
        if ((now.st_uid != target_.st_uid || now.st_gid != target_.st_gid) &&
            fchown(fd, target_.st_uid, target_.st_gid) != 0)
            return write_in_place();
        if (fchmod(fd, target_.st_mode & 01777) != 0)
            return fail("cannot set the mode");
    } else if (temp_.named() && fchmod(fd, new_mode_) != 0) {
        return fail("cannot set the mode");
    }
    // The data is on the disk before its name is: a power cut leaves the
    // old file or the whole new one.
    if (fsync(fd) != 0)
        return fail("write error");
    signals_held held;
    if (temp_.put_in_place(base_, target_fd_ < 0)) {
        sync_folder(dir_);
        return true;
    }
    // A file that cannot be renamed over (a mount point, a sticky folder)
    // can still be written.
    if (target_fd_ >= 0 && (errno == EBUSY || errno == EPERM || errno == EACCES))
        return write_in_place();
    return fail("cannot replace it");
}

// Writes the `size` bytes of `old` back into FILE, as it was.
bool output_sink::put_back(int old, uint64_t size) {
    return copy_data(old, target_fd_, size) && ftruncate(target_fd_, (off_t)size) == 0 &&
           ((target_.st_mode & (S_ISUID | S_ISGID)) == 0 ||
            fchmod(target_fd_, target_.st_mode & 07777) == 0) &&
           fsync(target_fd_) == 0;
}

// The held output is copied over FILE.  Room for it is reserved first, so
// that a full disk leaves FILE as it was rather than half written, and a
// copy of the old content is kept, to be put back if writing fails anyway.
bool output_sink::write_in_place() {
    way_ = way::in_place;
    int from = temp_.fd();
    struct stat held, now;
    if (fstat(from, &held) != 0 || fstat(target_fd_, &now) != 0)
        return fail("write error");
    uint64_t size = (uint64_t)held.st_size, old_size = (uint64_t)now.st_size;
    temp_file old;
    if (reader_fd_ < 0)
        errno = EACCES;
    if (reader_fd_ < 0 || !old.create_hold(dir_) || !copy_data(reader_fd_, old.fd(), old_size))
        return fail("cannot keep a copy of the old content to write over it, left as it was");
    signals_held hold;
    if (size > 0 && fallocate(target_fd_, FALLOC_FL_KEEP_SIZE, 0, (off_t)size) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL)
        return fail("no room for the output, left as it was");
    bool written = copy_data(from, target_fd_, size) && ftruncate(target_fd_, (off_t)size) == 0;
    // New content does not inherit the power to run as someone else.
    if (written && (target_.st_mode & (S_ISUID | S_ISGID)))
        fchmod(target_fd_, target_.st_mode & 01777);
    if (written && fsync(target_fd_) == 0)
        return true;
    int err = errno;
    bool back = put_back(old.fd(), old_size);
    errno = err;
    return fail(back ? "write error, left as it was"
                     : "write error, and putting the old content back failed: the file is damaged");
}

bool output_sink::finish(bool keep, std::string &error) {
    if (finished_)
        return failure_ == 0;
    finished_ = true;
    if (way_ == way::direct || keep)
        flush();
    if (keep && failure_ == 0 && way_ == way::replace)
        replace_file();
    else if (keep && failure_ == 0 && way_ == way::in_place)
        write_in_place();
    temp_.discard();
    if (target_fd_ >= 0 && close(target_fd_) != 0 && keep && way_ == way::in_place)
        fail("write error");
    target_fd_ = -1;
    if (own_fd_ && close(fd_) != 0 && keep)
        fail("write error");
    own_fd_ = false;
    close_all();
    error = error_;
    return failure_ == 0;
}

void output_sink::close_all() {
    for (int *fd : {&target_fd_, &reader_fd_, &dir_})
        if (*fd >= 0)
            close(*fd);
    target_fd_ = reader_fd_ = dir_ = -1;
    if (own_fd_)
        close(fd_);
    own_fd_ = false;
}

// Unwinding from an allocation failure ends here too: whatever fails now,
// the output is not put in place.
output_sink::~output_sink() {
    try {
        std::string ignored;
        finish(false, ignored);
    } catch (...) {
        temp_.discard();
        close_all();
    }
}
