/* Preloaded into icvconv by the CLI tests, to play file systems and faults
 * that cannot be had on demand:
 *   ICV_SHIM_NO_TMPFILE       nameless files cannot be made (open() with
 *                             O_TMPFILE fails as it does there);
 *   ICV_SHIM_NO_LINK          such a file cannot be linked into a folder
 *                             (no /proc, no privilege);
 *   ICV_SHIM_FAIL=CALL:ERRNO:N:INODE
 *                             the Nth pwrite, ftruncate or fsync (CALL) on the
 *                             file INODE fails with ERRNO, once;
 *   ICV_SHIM_LOG=FILE         each fsync, fdatasync ("fsync INODE"), linkat
 *                             and rename ("linkat NAME", "renameat NAME", for
 *                             rename, renameat and renameat2) is appended to
 *                             FILE;
 *   ICV_SHIM_KILL=CALL        the process is killed (SIGKILL) as it calls
 *                             linkat or renameat (any of the three);
 *   ICV_SHIM_FAIL_ALLOC=N     the Nth malloc, calloc or realloc of the process
 *                             fails with ENOMEM, and the file ICV_SHIM_FIRED
 *                             is made when it does (glibc only). */
#undef _FORTIFY_SOURCE
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

/* The next definition of `name`, as `var` of the function pointer type `type`. */
#define REAL(var, type, name)                                                                      \
    type var;                                                                                      \
    *(void **)&var = dlsym(RTLD_NEXT, name)

static int no_tmpfile(int flags) {
    if ((flags & O_TMPFILE) == O_TMPFILE && getenv("ICV_SHIM_NO_TMPFILE")) {
        errno = EOPNOTSUPP;
        return 1;
    }
    return 0;
}

#define TAKE_MODE(flags, mode)                                                                     \
    if ((flags) & (O_CREAT | O_TMPFILE)) {                                                         \
        va_list ap;                                                                                \
        va_start(ap, flags);                                                                       \
        mode = va_arg(ap, int);                                                                    \
        va_end(ap);                                                                                \
    }

typedef int open_fn(const char *, int, ...);
typedef int openat_fn(int, const char *, int, ...);

int open(const char *path, int flags, ...) {
    int mode = 0;
    TAKE_MODE(flags, mode)
    REAL(real, open_fn *, "open");
    return no_tmpfile(flags) ? -1 : real(path, flags, mode);
}

int open64(const char *path, int flags, ...) {
    int mode = 0;
    TAKE_MODE(flags, mode)
    REAL(real, open_fn *, "open64");
    return no_tmpfile(flags) ? -1 : real(path, flags, mode);
}

int openat(int dir, const char *path, int flags, ...) {
    int mode = 0;
    TAKE_MODE(flags, mode)
    REAL(real, openat_fn *, "openat");
    return no_tmpfile(flags) ? -1 : real(dir, path, flags, mode);
}

int openat64(int dir, const char *path, int flags, ...) {
    int mode = 0;
    TAKE_MODE(flags, mode)
    REAL(real, openat_fn *, "openat64");
    return no_tmpfile(flags) ? -1 : real(dir, path, flags, mode);
}

static void log_line(const char *call, const char *what) {
    const char *log = getenv("ICV_SHIM_LOG");
    if (!log)
        return;
    REAL(real_open, open_fn *, "open");
    int fd = real_open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    char line[512];
    int n = snprintf(line, sizeof line, "%s %s\n", call, what);
    if (n > 0 && write(fd, line, (size_t)n < sizeof line ? (size_t)n : sizeof line - 1) < 0)
        n = 0;
    close(fd);
}

static void log_inode(const char *call, int fd) {
    struct stat sb;
    char ino[32] = "?";
    if (fstat(fd, &sb) == 0)
        snprintf(ino, sizeof ino, "%llu", (unsigned long long)sb.st_ino);
    log_line(call, ino);
}

static void kill_at(const char *call) {
    const char *kill = getenv("ICV_SHIM_KILL");
    if (kill && strcmp(kill, call) == 0)
        raise(SIGKILL);
}

/* True (errno set) when this call is the one ICV_SHIM_FAIL names. */
static int injected(const char *call, int fd) {
    static int calls;
    const char *fault = getenv("ICV_SHIM_FAIL");
    char name[32];
    int err, nth;
    unsigned long long ino;
    struct stat sb;
    if (!fault || sscanf(fault, "%31[a-z]:%d:%d:%llu", name, &err, &nth, &ino) != 4 ||
        strcmp(name, call) != 0 || fstat(fd, &sb) != 0 || sb.st_ino != ino)
        return 0;
    if (++calls != nth)
        return 0;
    errno = err;
    return 1;
}

typedef ssize_t pwrite_fn(int, const void *, size_t, off_t);
typedef int ftruncate_fn(int, off_t);
typedef int fd_fn(int);
typedef int linkat_fn(int, const char *, int, const char *, int);
typedef int renameat_fn(int, const char *, int, const char *);
typedef int renameat2_fn(int, const char *, int, const char *, unsigned);
typedef int rename_fn(const char *, const char *);

ssize_t pwrite(int fd, const void *buf, size_t n, off_t at) {
    REAL(real, pwrite_fn *, "pwrite");
    return injected("pwrite", fd) ? -1 : real(fd, buf, n, at);
}

ssize_t pwrite64(int fd, const void *buf, size_t n, off_t at) {
    REAL(real, pwrite_fn *, "pwrite64");
    return injected("pwrite", fd) ? -1 : real(fd, buf, n, at);
}

int ftruncate(int fd, off_t size) {
    REAL(real, ftruncate_fn *, "ftruncate");
    return injected("ftruncate", fd) ? -1 : real(fd, size);
}

int ftruncate64(int fd, off_t size) {
    REAL(real, ftruncate_fn *, "ftruncate64");
    return injected("ftruncate", fd) ? -1 : real(fd, size);
}

int fsync(int fd) {
    log_inode("fsync", fd);
    REAL(real, fd_fn *, "fsync");
    return injected("fsync", fd) ? -1 : real(fd);
}

int fdatasync(int fd) {
    log_inode("fsync", fd);
    REAL(real, fd_fn *, "fdatasync");
    return injected("fsync", fd) ? -1 : real(fd);
}

int linkat(int olddirfd, const char *oldpath, int newdirfd, const char *newpath, int flags) {
    if (getenv("ICV_SHIM_NO_LINK")) {
        errno = ENOENT;
        return -1;
    }
    log_line("linkat", newpath);
    kill_at("linkat");
    REAL(real, linkat_fn *, "linkat");
    return real(olddirfd, oldpath, newdirfd, newpath, flags);
}

int renameat(int olddirfd, const char *oldpath, int newdirfd, const char *newpath) {
    log_line("renameat", newpath);
    kill_at("renameat");
    REAL(real, renameat_fn *, "renameat");
    return real(olddirfd, oldpath, newdirfd, newpath);
}

int renameat2(int olddirfd, const char *oldpath, int newdirfd, const char *newpath,
              unsigned flags) {
    log_line("renameat", newpath);
    kill_at("renameat");
    REAL(real, renameat2_fn *, "renameat2");
    return real(olddirfd, oldpath, newdirfd, newpath, flags);
}

int rename(const char *oldpath, const char *newpath) {
    log_line("renameat", newpath);
    kill_at("renameat");
    REAL(real, rename_fn *, "rename");
    return real(oldpath, newpath);
}

/* glibc's own allocator, reached without dlsym (which allocates). */
extern void *__libc_malloc(size_t);
extern void *__libc_calloc(size_t, size_t);
extern void *__libc_realloc(void *, size_t);

static int allocation_fails(void) {
    static long nth = -1, calls;
    if (nth < 0) {
        const char *n = getenv("ICV_SHIM_FAIL_ALLOC");
        nth = n ? atol(n) : 0;
    }
    if (nth == 0 || ++calls != nth)
        return 0;
    const char *fired = getenv("ICV_SHIM_FIRED");
    if (fired) { /* the system call itself: open() may allocate */
        long fd = syscall(SYS_openat, AT_FDCWD, fired, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0)
            close((int)fd);
    }
    errno = ENOMEM;
    return 1;
}

void *malloc(size_t n) { return allocation_fails() ? NULL : __libc_malloc(n); }

void *calloc(size_t count, size_t n) {
    return allocation_fails() ? NULL : __libc_calloc(count, n);
}

void *realloc(void *p, size_t n) { return allocation_fails() ? NULL : __libc_realloc(p, n); }
