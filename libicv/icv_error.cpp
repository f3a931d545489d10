#include "icv_error.h"

#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include "icv.h"
#include "icv_public.h"

namespace {

// One message buffer per thread, made on the first failure.  A key rather
// than thread-local storage, which would tie the library to the dynamic
// loader's TLS entry point.
constexpr size_t MESSAGE_MAX = 512;
pthread_once_t key_once = PTHREAD_ONCE_INIT;
pthread_key_t key;
bool key_made;

void make_key() { key_made = pthread_key_create(&key, free) == 0; }

char *message(bool create) {
    pthread_once(&key_once, make_key);
    if (!key_made)
        return nullptr;
    char *m = static_cast<char *>(pthread_getspecific(key));
    if (m == nullptr && create) {
        m = static_cast<char *>(calloc(1, MESSAGE_MAX));
        if (m != nullptr && pthread_setspecific(key, m) != 0) {
            free(m);
            m = nullptr;
        }
    }
    return m;
}

} // namespace

void icv_set_error(const char *fmt, ...) {
    char *m = message(true);
    if (m == nullptr)
        return;
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(m, MESSAGE_MAX, fmt, ap);
    va_end(ap);
}

void icv_clear_error() {
    if (char *m = message(false))
        m[0] = '\0';
}

ICV_PUBLIC const char *icv_last_error(void) {
    const char *m = message(false);
    return m ? m : "";
}
