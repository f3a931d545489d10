#ifndef ICV_ERROR_H
#define ICV_ERROR_H

// The words behind the last failure of this thread, for icv_last_error.

#include <errno.h>

void icv_set_error(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void icv_clear_error();

// Errors that say the process ran short (of descriptors, of memory), not
// that a name or a file is wrong: passed to the caller as they are.
inline bool icv_short_of(int e) { return e == EMFILE || e == ENFILE || e == ENOMEM; }

#endif
