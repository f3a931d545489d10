/*
 * Finds out what an output name really stands for by following symbolic links one at a time.
 * Before each link is read it is tested for being one of the process's own descriptors, since the
 * text of such a link need not be a usable path. The walk ends at the first name that is not a
 * link or does not exist.
 */
#include "output_path.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

constexpr int MAX_LINKS = 40; // as the kernel allows

// N when `path` is the entry of descriptor N in this process's own
// /proc/PID/fd (however it is reached), else -1.  Such entries are not
// links to paths: a pipe's reads "pipe:[1234]".
int own_descriptor(const std::string &path) {
    std::string base = path.substr(path.rfind('/') + 1);
    // Nine digits at most, so atoi cannot overflow an int.
    if (base.empty() || base.size() > 9 || base.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    char real[PATH_MAX];
    // Only the folder is resolved: resolving the whole path would follow the descriptor's own
    // link.
    if (!realpath(folder_of(path).c_str(), real))
        return -1;
    std::string dir = real, mine = "/proc/" + std::to_string(getpid()) + "/";
    bool ours = dir == mine + "fd" || (dir.rfind(mine + "task/", 0) == 0 && dir.size() > 3 &&
                                       dir.compare(dir.size() - 3, 3, "/fd") == 0);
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
    std::string path = name;
    for (int links = 0;; ++links) {
        struct stat sb;
        if (lstat(path.c_str(), &sb) != 0 || !S_ISLNK(sb.st_mode))
            break;
        int fd = own_descriptor(path);
        if (fd >= 0) {
            out.fd = fd;
            return true;
        }
        // Links in /proc may report a size of 0, hence the extra room.
        std::vector<char> to((size_t)sb.st_size + PATH_MAX);
        ssize_t n = links < MAX_LINKS ? readlink(path.c_str(), to.data(), to.size()) : -1;
        if (links == MAX_LINKS)
            errno = ELOOP;
        if (n < 0) {
            error = name + ": cannot follow the link: " + strerror(errno);
            return false;
        }
        std::string target(to.data(), (size_t)n);
        path = target[0] == '/' ? target : folder_of(path) + "/" + target;
    }
    out.path = path;
    return true;
}
