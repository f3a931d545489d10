// The module's binding: EUC-KR in, UCS-4 big-endian out.

#include <errno.h>
#include <stdlib.h>

#include "generic_iconv.h"

extern "C" const int _lib_version = 1;

extern "C" void *_icv_open(void) {
    generic_state *st = static_cast<generic_state *>(calloc(1, sizeof(generic_state)));
    if (st == NULL) {
        errno = ENOMEM;
        return ICV_FAILURE_HANDLE;
    }
    st->from_enc = &euckr_desc;
    st->to_enc = &ucs4be_desc;
    if (_generic_iconv_open(st) == 0) {
        int saved_errno = errno;
        _icv_close(st);
        errno = saved_errno;
        return ICV_FAILURE_HANDLE;
    }
    return st;
}
