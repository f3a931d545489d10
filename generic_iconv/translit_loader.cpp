// Loading and unloading of the optional transliteration library.  The path
// is a build setting so that a test build can point at a library of its own.
//
// The library is looked for first beside the module (the folder of the file
// this code was loaded from, under the library's own file name), so that an
// installed tree that was moved still finds the one installed with it, and
// then at the fixed path.  Loading runs the library's constructors, so
// either file is loaded only if no one but root or the user could have
// changed it: the rule the module loader applies to module files.

#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "generic_internal.h"

#ifndef ICV_TRANSLIT_PATH
#define ICV_TRANSLIT_PATH "/usr/lib/iconv/quorlex.so.1"
#endif

namespace {

bool trusted(const struct stat &sb) {
    return (sb.st_uid == 0 || sb.st_uid == geteuid()) && (sb.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The folder that holds path's last name.
bool trusted_folder(const char *path) {
    char dir[PATH_MAX];
    const char *slash = strrchr(path, '/');
    size_t n = slash == nullptr ? 0 : slash == path ? 1 : (size_t)(slash - path);
    if (n >= sizeof dir)
        return false;
    if (n == 0)
        memcpy(dir, ".", 2);
    else {
        memcpy(dir, path, n);
        dir[n] = '\0';
    }
    struct stat sb;
    return stat(dir, &sb) == 0 && trusted(sb);
}

// A regular file that neither itself, nor the folder its name is in, nor the
// folder a symbolic link leads to lets anyone else change; real gets the
// name to load it by, links resolved.
bool trusted_file(const char *path, char *real) {
    struct stat sb;
    return realpath(path, real) != nullptr && stat(real, &sb) == 0 && S_ISREG(sb.st_mode) &&
           trusted(sb) && trusted_folder(path) && trusted_folder(real);
}

// The library's file name in the folder of the object this code is part of.
bool beside_this_object(char *path, size_t size) {
    Dl_info info;
    if (dladdr(reinterpret_cast<void *>(&generic_translit_load), &info) == 0 ||
        info.dli_fname == nullptr)
        return false;
    const char *slash = strrchr(info.dli_fname, '/');
    if (slash == nullptr)
        return false;
    const char *fixed = ICV_TRANSLIT_PATH;
    const char *name = strrchr(fixed, '/');
    name = name == nullptr ? fixed : name + 1;
    int n = snprintf(path, size, "%.*s/%s", (int)(slash - info.dli_fname), info.dli_fname, name);
    return n > 0 && (size_t)n < size;
}

// Which file to load is settled by the first open of the process and kept:
// the library stays mapped once loaded (it is linked -z nodelete), so a later
// check of its file could not change what is loaded, and the search with its
// checks would cost more than the rest of an open.
pthread_once_t library_found = PTHREAD_ONCE_INIT;
char library_path[PATH_MAX]; // links resolved; "" when neither file may be loaded

void find_library() {
    char beside[PATH_MAX];
    if (beside_this_object(beside, sizeof beside) && trusted_file(beside, library_path))
        return;
    if (!trusted_file(ICV_TRANSLIT_PATH, library_path))
        library_path[0] = '\0';
}

} // namespace

void generic_translit_load(generic_state *st) {
    int saved_errno = errno; // a failed load must not hide the open's errno
    pthread_once(&library_found, find_library);
    st->translit_lib = library_path[0] ? dlopen(library_path, RTLD_LAZY) : nullptr;
    if (st->translit_lib) {
        void *fn = dlsym(st->translit_lib, "transliterate");
        st->translit_fn = reinterpret_cast<decltype(st->translit_fn)>(fn);
    }
    errno = saved_errno;
}

void generic_translit_unload(generic_state *st) {
    int saved_errno = errno;
    dlclose(st->translit_lib);
    errno = saved_errno;
}
