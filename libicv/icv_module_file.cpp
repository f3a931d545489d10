#include "icv_module_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "icv_error.h"

namespace {

int refuse(int e) {
    errno = e;
    return -1;
}

// EACCES when sb, of the module or of a folder of it, lets someone other
// than root or the caller change what is loaded.
int judge(const struct stat &sb, const char *module, const char *what, const char *path) {
    if (sb.st_uid != 0 && sb.st_uid != geteuid()) {
        icv_set_error("%s: refused to load the module: %s %s is owned by user %u, neither root "
                      "nor the caller",
                      module, what, path, (unsigned)sb.st_uid);
        return refuse(EACCES);
    }
    if ((sb.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        icv_set_error("%s: refused to load the module: %s %s is writable by its group or by others",
                      module, what, path);
        return refuse(EACCES);
    }
    return 0;
}

// The folder that holds path's last name.
int judge_folder(const char *module, const char *path) {
    char dir[PATH_MAX];
    const char *slash = strrchr(path, '/');
    size_t n = slash == nullptr ? 0 : slash == path ? 1 : (size_t)(slash - path);
    if (n >= sizeof dir) {
        icv_set_error("%s: cannot load the module: its folder's name is too long", module);
        return refuse(ENAMETOOLONG);
    }
    if (n == 0)
        memcpy(dir, ".", 2);
    else {
        memcpy(dir, path, n);
        dir[n] = '\0';
    }
    struct stat sb;
    if (stat(dir, &sb) != 0) {
        int e = errno;
        icv_set_error("%s: cannot load the module: its folder %s: %s", module, dir, strerror(e));
        return refuse(icv_short_of(e) ? e : ELIBBAD);
    }
    return judge(sb, module, "its folder", dir);
}

} // namespace

int icv_check_module_file(const char *path, char *real, size_t size) {
    char resolved[PATH_MAX];
    if (realpath(path, resolved) == nullptr) {
        int e = errno;
        icv_set_error("%s: cannot load the module: %s", path, strerror(e));
        return refuse(icv_short_of(e) ? e : ELIBBAD);
    }
    // O_PATH opens nothing (a FIFO does not wait for a writer, a device is
    // not touched), yet takes a descriptor as loading will: running out of
    // them shows here as itself.
    int fd = open(resolved, O_PATH | O_CLOEXEC);
    if (fd < 0) {
        int e = errno;
        icv_set_error("%s: cannot load the module: %s", path, strerror(e));
        return refuse(icv_short_of(e) ? e : ELIBBAD);
    }
    struct stat sb;
    int r = fstat(fd, &sb);
    int e = errno;
    close(fd);
    if (r != 0) {
        icv_set_error("%s: cannot load the module: %s", path, strerror(e));
        return refuse(icv_short_of(e) ? e : ELIBBAD);
    }
    if (!S_ISREG(sb.st_mode)) {
        icv_set_error("%s: cannot load the module: %s is not a regular file", path, resolved);
        return refuse(ELIBBAD);
    }
    if (judge(sb, path, "the file", resolved) != 0 || judge_folder(path, path) != 0 ||
        judge_folder(path, resolved) != 0)
        return -1;
    size_t n = strlen(resolved);
    if (n >= size) {
        icv_set_error("%s: cannot load the module: its name is too long", path);
        return refuse(ENAMETOOLONG);
    }
    memcpy(real, resolved, n + 1);
    return 0;
}
