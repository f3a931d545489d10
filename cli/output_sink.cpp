#include "output_sink.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <initializer_list>

namespace {

// The temporary file of the run, removed if a signal ends it.
char pending_temp[4096];

extern "C" void remove_temp_and_exit(int sig) {
    if (pending_temp[0])
        unlink(pending_temp);
    signal(sig, SIG_DFL);
    raise(sig);
}

std::string failure(const std::string &what, const std::string &name) {
    return name + ": " + what + ": " + strerror(errno);
}

} // namespace

bool output_sink::open(const std::string &path, std::string &error) {
    if (path.empty())
        return true;
    target_ = name_ = path;
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    temp_ = (dir == "." ? "" : dir) + "." + base + ".icvconv-XXXXXX";
    if (temp_.size() >= sizeof pending_temp) {
        errno = ENAMETOOLONG;
        error = failure("cannot create the output", path);
        return false;
    }
    strcpy(pending_temp, temp_.c_str());
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        signal(sig, remove_temp_and_exit);
    fd_ = mkstemp(pending_temp);
    if (fd_ < 0) {
        pending_temp[0] = 0;
        error = failure("cannot create a file beside the output", path);
        return false;
    }
    temp_ = pending_temp;
    // The finished file gets the existing file's mode, or the usual mode of
    // a new file.
    struct stat sb;
    mode_t mode;
    if (stat(path.c_str(), &sb) == 0) {
        mode = sb.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd_, mode);
    return true;
}

bool output_sink::write(const char *data, size_t len, std::string &error) {
    while (len > 0) {
        ssize_t n = ::write(fd_, data, len);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = failure("write error", name_);
            return false;
        }
        data += n;
        len -= (size_t)n;
    }
    return true;
}

bool output_sink::finish(bool keep, std::string &error) {
    if (temp_.empty())
        return true;
    bool ok = true;
    if (keep && fsync(fd_) != 0) {
        error = failure("write error", name_);
        ok = keep = false;
    }
    if (close(fd_) != 0 && keep) {
        error = failure("write error", name_);
        ok = keep = false;
    }
    fd_ = -1;
    if (keep && rename(temp_.c_str(), target_.c_str()) != 0) {
        error = failure("cannot replace the output", name_);
        ok = keep = false;
    }
    if (!keep)
        unlink(temp_.c_str());
    temp_.clear();
    pending_temp[0] = 0;
    return ok;
}

output_sink::~output_sink() {
    std::string ignored;
    finish(false, ignored);
}
