// Loading and unloading of the optional transliteration library.  The path
// is a build setting so that a test build can point at a library of its own.

#include <dlfcn.h>
#include <errno.h>

#include "generic_internal.h"

#ifndef ICV_TRANSLIT_PATH
#define ICV_TRANSLIT_PATH "/usr/lib/iconv/quorlex.so.1"
#endif

void generic_translit_load(generic_state *st) {
    int saved_errno = errno; // a failed load must not hide the open's errno
    st->translit_lib = dlopen(ICV_TRANSLIT_PATH, RTLD_LAZY);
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
