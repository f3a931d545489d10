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
#include <vector>

namespace {

// The signals whose default action ends the process and that a handler can
// catch (SIGPIPE and SIGXFSZ are ignored by icvconv and come back as write
// errors).
constexpr int ENDING_SIGNALS[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,
                                  SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO};

// The named temporary file of the run, removed if a signal ends it.
char pending_name[PATH_MAX + 32];

extern "C" void remove_pending_and_end(int sig) {
    if (pending_name[0])
        unlink(pending_name);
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

// folder + "/.icvconv-XXXXXX" with six random letters or digits: short, so
// that it fits wherever the output's own name (up to 255 bytes) fits.
std::string random_name(const std::string &folder) {
    static const char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6];
    if (getrandom(bytes, sizeof bytes, 0) != (ssize_t)sizeof bytes) {
        unsigned seed = (unsigned)getpid() ^ (unsigned)(uintptr_t)&bytes ^ (unsigned)time(nullptr);
        for (unsigned char &b : bytes)
            b = (unsigned char)rand_r(&seed);
    }
    std::string name = folder + "/.icvconv-";
    for (unsigned char b : bytes)
        name += LETTERS[b % (sizeof LETTERS - 1)];
    return name;
}

int open_nameless(const std::string &folder, mode_t mode) {
    return open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
}

// A file system that cannot make nameless files says so with one of these.
bool no_nameless_files(int err) {
    return err == EOPNOTSUPP || err == EISDIR || err == EINVAL || err == ENOENT;
}

} // namespace

bool temp_file::create_in(const std::string &folder, mode_t mode) {
    discard();
    folder_ = folder;
    fd_ = open_nameless(folder, mode);
    if (fd_ >= 0 || !no_nameless_files(errno))
        return fd_ >= 0;
    for (int tries = 0; tries < 100; ++tries) {
        std::string name = random_name(folder);
        if (name.size() >= sizeof pending_name) {
            errno = ENAMETOOLONG;
            return false;
        }
        // The handler must know the name before the file exists.
        remove_on_ending_signals();
        strcpy(pending_name, name.c_str());
        fd_ = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            name_ = name;
            return true;
        }
        int err = errno;
        pending_name[0] = 0;
        errno = err;
        if (err != EEXIST)
            return false;
    }
    return false;
}

bool temp_file::create_hold(const std::string &folder) {
    discard();
    const char *tmpdir = getenv("TMPDIR");
    for (std::string where : {folder, std::string(tmpdir && *tmpdir ? tmpdir : "/tmp"),
                              std::string("/tmp")}) {
        fd_ = open_nameless(where, 0600);
        if (fd_ >= 0)
            return true;
    }
    fd_ = memfd_create("icvconv-output", MFD_CLOEXEC);
    return fd_ >= 0;
}

// Links the nameless file under a random name in its folder; where that
// cannot be done (no /proc, no privilege for AT_EMPTY_PATH), copies it into
// a named file instead.
bool temp_file::give_name() {
    if (named())
        return true;
    std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int tries = 0; tries < 100; ++tries) {
        std::string name = random_name(folder_);
        if (name.size() >= sizeof pending_name) {
            errno = ENAMETOOLONG;
            return false;
        }
        strcpy(pending_name, name.c_str());
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) {
            name_ = name;
            return true;
        }
        if (errno == EEXIST)
            continue;
        // Not linkable: the same data under a new name.
        remove_on_ending_signals();
        struct stat sb;
        off_t size = fstat(fd_, &sb) == 0 ? sb.st_size : 0;
        int copy = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (copy < 0 && errno == EEXIST)
            continue;
        if (copy < 0) {
            int err = errno;
            pending_name[0] = 0;
            errno = err;
            return false;
        }
        if (!copy_data(fd_, copy, (uint64_t)size) || fchown(copy, sb.st_uid, sb.st_gid) != 0 ||
            fchmod(copy, sb.st_mode & 07777) != 0 || fsync(copy) != 0) {
            int err = errno;
            close(copy);
            unlink(name.c_str());
            pending_name[0] = 0;
            errno = err;
            return false;
        }
        close(fd_);
        fd_ = copy;
        name_ = name;
        return true;
    }
    return false;
}

bool temp_file::put_in_place(const std::string &target) {
    if (!give_name())
        return false;
    if (rename(name_.c_str(), target.c_str()) != 0) {
        int err = errno;
        // Unnamed again: a nameless file keeps its data through the open
        // descriptor, a named one is given up by the caller.
        unlink(name_.c_str());
        name_.clear();
        pending_name[0] = 0;
        errno = err;
        return false;
    }
    name_.clear();
    pending_name[0] = 0;
    close(fd_);
    fd_ = -1;
    return true;
}

void temp_file::discard() {
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    if (named()) {
        unlink(name_.c_str());
        name_.clear();
        pending_name[0] = 0;
    }
}

bool copy_data(int from, int to, uint64_t size) {
    std::vector<char> buf(1 << 20);
    for (uint64_t at = 0; at < size;) {
        size_t want = (size_t)std::min<uint64_t>(buf.size(), size - at);
        ssize_t n = pread(from, buf.data(), want, (off_t)at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO; // the file is shorter than it was
            return false;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = pwrite(to, buf.data() + done, (size_t)(n - done), (off_t)(at + (uint64_t)done));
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
