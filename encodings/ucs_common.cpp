/*
 * Allocates the byte-order word on the first call, reuses it on later ones, and leaves it
 * unsettled each time.
 */
#include "ucs_common.h"

#include <errno.h>
#include <stdlib.h>

int init_unicode_udata(void **udata) {
    if (*udata == NULL) {
        uint32_t *word = static_cast<uint32_t *>(malloc(sizeof(uint32_t)));
        if (word == NULL) {
            errno = ENOMEM;
            return -1;
        }
        *word = 0;
        *udata = word;
    }
    *static_cast<uint32_t *>(*udata) &= ~UCS_FIELDS;
    return 1;
}
