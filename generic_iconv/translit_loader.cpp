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

void *load_trusted(const char *path) {
    char real[PATH_MAX];
    return trusted_file(path, real) ? dlopen(real, RTLD_LAZY) : nullptr;
}

} // namespace

void generic_translit_load(generic_state *st) {
    int saved_errno = errno; // a failed load must not hide the open's errno
    char beside[PATH_MAX];
    void *lib = nullptr;
    if (beside_this_object(beside, sizeof beside))
        lib = load_trusted(beside);
    if (lib == nullptr)
        lib = load_trusted(ICV_TRANSLIT_PATH);
    st->translit_lib = lib;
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
