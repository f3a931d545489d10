/*
 * Reports a failed check on stderr, then aborts, so control never returns to the caller.
 */
#include "icv_assert.h"

#include <stdio.h>
#include <stdlib.h>

extern "C" void icv_assert_fail(const char *expr, const char *file,
                                unsigned line, const char *func) {
    fprintf(stderr, "%s:%u: %s: Assertion `%s' failed.\n", file, line, func, expr);
    abort();
}
