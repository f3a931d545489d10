// The shift state of one direction of a handle.

#include <errno.h>
#include <stdlib.h>

#include "iso2022kr.h"

// Allocates only when *udata is NULL; a block already there is reused, and both now and saved go
// back to unshifted with no designator written.
int init_iso2022kr_udata(void **udata) {
    if (*udata == NULL) {
        void *p = malloc(sizeof(iso2022kr_udata));
        if (p == NULL) {
            errno = ENOMEM;
            return -1;
        }
        *udata = p;
    }
    *static_cast<iso2022kr_udata *>(*udata) = iso2022kr_udata{};
    return 1;
}

void save_iso2022kr_udata(void *udata) {
    iso2022kr_udata *u = static_cast<iso2022kr_udata *>(udata);
    u->saved = u->now;
}

// The checkpoint is kept, so it can be restored again until the next save overwrites it.
void restore_iso2022kr_udata(void *udata) {
    iso2022kr_udata *u = static_cast<iso2022kr_udata *>(udata);
    u->now = u->saved;
}
