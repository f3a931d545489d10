#include "icv_module_dir.h"

#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/auxv.h>

#include "icv.h"
#include "icv_public.h"

namespace {

pthread_mutex_t dir_lock = PTHREAD_MUTEX_INITIALIZER;
char chosen_dir[PATH_MAX]; // set by icv_set_module_dir; "" for none

// Anything of the library's own, to find the file it was loaded from.
const char anchor = 0;

bool copy(char *buf, size_t size, const char *s) {
    size_t n = strlen(s);
    if (n >= size)
        return false;
    memcpy(buf, s, n + 1);
    return true;
}

// The install's module folder: ICV_LIBDIR_TO_MODULEDIR from the folder the
// library sits in, so that an installed tree can be moved; the configured
// path when the library's file cannot be found.
bool default_dir(char *buf, size_t size) {
    Dl_info info;
    if (dladdr(&anchor, &info) != 0 && info.dli_fname != nullptr) {
        const char *slash = strrchr(info.dli_fname, '/');
        if (slash != nullptr) {
            int n = snprintf(buf, size, "%.*s/%s", (int)(slash - info.dli_fname),
                             info.dli_fname, ICV_LIBDIR_TO_MODULEDIR);
            return n >= 0 && (size_t)n < size;
        }
    }
    return copy(buf, size, ICV_DEFAULT_MODULE_DIR);
}

} // namespace

bool icv_secure_mode() { return getauxval(AT_SECURE) != 0; }

bool icv_current_module_dir(char *buf, size_t size) {
    if (!icv_secure_mode()) {
        pthread_mutex_lock(&dir_lock);
        bool set = chosen_dir[0] != '\0';
        bool ok = set && copy(buf, size, chosen_dir);
        pthread_mutex_unlock(&dir_lock);
        if (set)
            return ok;
        const char *env = secure_getenv("ICV_MODULE_PATH");
        if (env != nullptr && env[0] != '\0')
            return copy(buf, size, env);
    }
    return default_dir(buf, size);
}

ICV_PUBLIC int icv_set_module_dir(const char *dir) {
    if (icv_secure_mode()) {
        errno = EPERM;
        return -1;
    }
    if (dir != nullptr && strlen(dir) >= sizeof chosen_dir) {
        errno = ENAMETOOLONG;
        return -1;
    }
    pthread_mutex_lock(&dir_lock);
    copy(chosen_dir, sizeof chosen_dir, dir ? dir : "");
    pthread_mutex_unlock(&dir_lock);
    return 0;
}

ICV_PUBLIC int icv_get_module_dir(char *buf, size_t size) {
    if (buf == nullptr || !icv_current_module_dir(buf, size)) {
        errno = ERANGE;
        return -1;
    }
    return 0;
}
