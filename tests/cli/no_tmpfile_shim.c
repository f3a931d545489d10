/* Preloaded into icvconv by the CLI tests.  With ICV_SHIM_NO_TMPFILE set it
 * plays a file system that cannot make nameless files (open() with O_TMPFILE
 * fails as it does there); with ICV_SHIM_NO_LINK set, a system where such a
 * file cannot be linked into a folder (no /proc, no privilege). */
#undef _FORTIFY_SOURCE
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <unistd.h>

typedef int open_fn(const char *, int, ...);

static int opened(const char *name, const char *path, int flags, int mode) {
    if ((flags & O_TMPFILE) == O_TMPFILE && getenv("ICV_SHIM_NO_TMPFILE")) {
        errno = EOPNOTSUPP;
        return -1;
    }
    open_fn *real;
    *(void **)&real = dlsym(RTLD_NEXT, name);
    return real(path, flags, mode);
}

#define TAKE_MODE(flags, mode)                                                                     \
    if ((flags) & (O_CREAT | O_TMPFILE)) {                                                         \
        va_list ap;                                                                                \
        va_start(ap, flags);                                                                       \
        mode = va_arg(ap, int);                                                                    \
        va_end(ap);                                                                                \
    }

int open(const char *path, int flags, ...) {
    int mode = 0;
    TAKE_MODE(flags, mode)
    return opened("open", path, flags, mode);
}

int open64(const char *path, int flags, ...) {
    int mode = 0;
    TAKE_MODE(flags, mode)
    return opened("open64", path, flags, mode);
}

int linkat(int olddirfd, const char *oldpath, int newdirfd, const char *newpath, int flags) {
    if (getenv("ICV_SHIM_NO_LINK")) {
        errno = ENOENT;
        return -1;
    }
    int (*real)(int, const char *, int, const char *, int);
    *(void **)&real = dlsym(RTLD_NEXT, "linkat");
    return real(olddirfd, oldpath, newdirfd, newpath, flags);
}
