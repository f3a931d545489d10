#include "output_path.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

constexpr int MAX_LINKS = 40; // as the kernel allows

// The last component; "." for a path ending in a slash, which names a folder.
std::string base_of(const std::string &path) {
    std::string base = path.substr(path.rfind('/') + 1);
    return base.empty() ? "." : base;
}

int open_folder(int at, const std::string &folder) {
    return openat(folder[0] == '/' ? AT_FDCWD : at, folder.c_str(),
                  O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// N when `base` in `dir` is the entry of descriptor N in this process's own
// /proc/PID/fd (however it is reached), else -1.  Such entries are not
// links to paths: a pipe's reads "pipe:[1234]".
int own_descriptor(int dir, const std::string &base) {
    if (base.size() > 9 || base.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    char real[PATH_MAX];
    std::string self = "/proc/self/fd/" + std::to_string(dir);
    ssize_t n = readlink(self.c_str(), real, sizeof real - 1);
    if (n < 0)
        return -1;
    std::string at(real, (size_t)n), mine = "/proc/" + std::to_string(getpid()) + "/";
    bool ours = at == mine + "fd" || (at.rfind(mine + "task/", 0) == 0 && at.size() > 3 &&
                                      at.compare(at.size() - 3, 3, "/fd") == 0);
    return ours ? atoi(base.c_str()) : -1;
}

} // namespace

std::string folder_of(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool resolve_output_path(const std::string &name, output_path &out, std::string &error) {
    int dir = open_folder(AT_FDCWD, folder_of(name));
    if (dir < 0) {
        error =
            name + (errno == ENOENT ? ": cannot create: " : ": cannot write: ") + strerror(errno);
        return false;
    }
    std::string base = base_of(name);
    for (int links = 0;; ++links) {
        struct stat sb;
        if (fstatat(dir, base.c_str(), &sb, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(sb.st_mode))
            break;
        int fd = own_descriptor(dir, base);
        if (fd >= 0) {
            close(dir);
            out.fd = fd;
            return true;
        }
        std::vector<char> to((size_t)sb.st_size + PATH_MAX);
        ssize_t n = links < MAX_LINKS ? readlinkat(dir, base.c_str(), to.data(), to.size()) : -1;
        if (links == MAX_LINKS)
            errno = ELOOP;
        if (n <= 0) {
            if (n == 0)
                errno = ENOENT;
            error = name + ": cannot follow the link: " + strerror(errno);
            close(dir);
            return false;
        }
        std::string target(to.data(), (size_t)n);
        int next = open_folder(dir, folder_of(target));
        if (next < 0) {
            error = name + (errno == ENOENT ? ": cannot create: " : ": cannot write: ") +
                    strerror(errno);
            close(dir);
            return false;
        }
        close(dir);
        dir = next;
        base = base_of(target);
    }
    out.dir = dir;
    out.base = base;
    return true;
}
