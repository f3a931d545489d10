#include "temp_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

namespace {

// The signals whose default action ends the process and that a handler can
// catch (SIGPIPE and SIGXFSZ are ignored by icvconv and come back as write
// errors).
constexpr int ENDING_SIGNALS[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,
                                  SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO};

// The named temporary file of the run, in the folder pending_dir, removed
// if a signal ends the run.
char pending_name[NAME_MAX + 1];
volatile sig_atomic_t pending_dir = -1;

extern "C" void remove_pending_and_end(int sig) {
    if (pending_name[0])
        unlinkat(pending_dir, pending_name, 0);
    signal(sig, SIG_DFL);
    raise(sig);
}

void remove_on_ending_signals() {
    for (int sig : ENDING_SIGNALS) {
        struct sigaction now;
        if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_IGN)
            continue; // left ignored, as nohup and the like asked
        struct sigaction sa = {};
        sa.sa_handler = remove_pending_and_end;
        sigemptyset(&sa.sa_mask);
        for (int other : ENDING_SIGNALS)
            sigaddset(&sa.sa_mask, other);
        sigaction(sig, &sa, nullptr);
    }
}

void set_pending(int dir, const std::string &name) {
    pending_name[0] = 0;
    pending_dir = dir;
    strcpy(pending_name, name.c_str());
}

void clear_pending() {
    int err = errno;
    pending_name[0] = 0;
    errno = err;
}

// ".icvconv-XXXXXX" with six random letters or digits: short, so that it
// fits wherever the output's own name (up to 255 bytes) fits.
std::string random_name() {
    static const char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6];
    if (getrandom(bytes, sizeof bytes, 0) != (ssize_t)sizeof bytes) {
        unsigned seed = (unsigned)getpid() ^ (unsigned)(uintptr_t)&bytes ^ (unsigned)time(nullptr);
        for (unsigned char &b : bytes)
            b = (unsigned char)rand_r(&seed);
    }
    std::string name = ".icvconv-";
    for (unsigned char b : bytes)
        name += LETTERS[b % (sizeof LETTERS - 1)];
    return name;
}

int open_nameless(int dir, mode_t mode) {
    return openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
}

// A file system that cannot make nameless files says so with one of these.
bool no_nameless_files(int err) {
    return err == EOPNOTSUPP || err == EISDIR || err == EINVAL || err == ENOENT;
}

// Gives the nameless file `fd` the name `name` in `dir`: through /proc, or
// where that is missing with AT_EMPTY_PATH (which needs a privilege).
bool link_nameless(int fd, int dir, const std::string &name) {
    char self[32];
    snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (linkat(AT_FDCWD, self, dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    return linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0;
}

} // namespace

bool temp_file::create_in(int dir, mode_t mode) {
    discard();
    dir_ = dir;
    fd_ = open_nameless(dir, mode);
    if (fd_ >= 0 || !no_nameless_files(errno))
        return fd_ >= 0;
    for (int tries = 0; tries < 100; ++tries) {
        std::string name = random_name();
        // The handler must know the name before the file exists.
        remove_on_ending_signals();
        set_pending(dir, name);
        fd_ = openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            name_ = name;
            return true;
        }
        clear_pending();
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool temp_file::create_hold(int dir) {
    discard();
    const char *tmpdir = getenv("TMPDIR");
    fd_ = open_nameless(dir, 0600);
    for (const char *where : {tmpdir && *tmpdir ? tmpdir : "/tmp", "/tmp"})
        if (fd_ < 0)
            fd_ = open(where, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0)
        fd_ = memfd_create("icvconv-output", MFD_CLOEXEC);
    return fd_ >= 0;
}

// Links the nameless file under a random name in its folder; where that
// cannot be done (no /proc, no privilege for AT_EMPTY_PATH), copies it into
// a named file instead.
bool temp_file::give_name() {
    if (named())
        return true;
    for (int tries = 0; tries < 100; ++tries) {
        std::string name = random_name();
        set_pending(dir_, name);
        if (link_nameless(fd_, dir_, name)) {
            name_ = name;
            return true;
        }
        if (errno == EEXIST)
            continue;
        // Not linkable: the same data under a new name.
        remove_on_ending_signals();
        struct stat sb;
        off_t size = fstat(fd_, &sb) == 0 ? sb.st_size : 0;
        int copy = openat(dir_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (copy < 0 && errno == EEXIST)
            continue;
        if (copy < 0) {
            clear_pending();
            return false;
        }
        if (!copy_data(fd_, copy, (uint64_t)size) || fchown(copy, sb.st_uid, sb.st_gid) != 0 ||
            fchmod(copy, sb.st_mode & 07777) != 0 || fsync(copy) != 0) {
            int err = errno;
            close(copy);
            unlinkat(dir_, name.c_str(), 0);
            errno = err;
            clear_pending();
            return false;
        }
        close(fd_);
        fd_ = copy;
        name_ = name;
        return true;
    }
    return false;
}

bool temp_file::put_in_place(const std::string &base, bool fresh) {
    // Nothing but the one call: no other name exists at any moment.
    if (fresh && !named() && link_nameless(fd_, dir_, base)) {
        close(fd_);
        fd_ = -1;
        return true;
    }
    if (!give_name())
        return false;
    // Between these two calls only SIGKILL (or a power cut) can leave the
    // temporary name behind: nothing else happens there.
    if (renameat(dir_, name_.c_str(), dir_, base.c_str()) != 0) {
        int err = errno;
        // Unnamed again: a nameless file keeps its data through the open
        // descriptor, a named one is given up by the caller.
        unlinkat(dir_, name_.c_str(), 0);
        name_.clear();
        errno = err;
        clear_pending();
        return false;
    }
    name_.clear();
    clear_pending();
    close(fd_);
    fd_ = -1;
    return true;
}

void temp_file::discard() {
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    if (named()) {
        unlinkat(dir_, name_.c_str(), 0);
        name_.clear();
        clear_pending();
    }
}

bool copy_data(int from, int to, uint64_t size) {
    // Static: the in-place path copies with it after a failure too, when
    // memory may be short.
    static char buf[1 << 20];
    for (uint64_t at = 0; at < size;) {
        size_t want = (size_t)std::min<uint64_t>(sizeof buf, size - at);
        ssize_t n = pread(from, buf, want, (off_t)at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO; // the file is shorter than it was
            return false;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = pwrite(to, buf + done, (size_t)(n - done), (off_t)(at + (uint64_t)done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                return false;
            done += w;
        }
        at += (uint64_t)n;
    }
    return true;
}

signals_held::signals_held() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : ENDING_SIGNALS)
        sigaddset(&set, sig);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_BLOCK, &set, &old_);
}

signals_held::~signals_held() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
