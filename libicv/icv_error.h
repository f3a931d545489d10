#ifndef ICV_ERROR_H
#define ICV_ERROR_H

// The words behind the last failure of this thread, for icv_last_error.

void icv_set_error(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void icv_clear_error();

#endif
