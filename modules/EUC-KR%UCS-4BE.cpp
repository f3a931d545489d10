// The module's binding: EUC-KR in, UCS-4 big-endian out.

#include <errno.h>
#include <stdlib.h>

#include "binding.h"
#include "generic_iconv.h"

extern "C" const int _lib_version = 1;

void icv_binding_bind(generic_state *st, icv_udata_room *room) {
    st->from_enc = &euckr_desc;
    st->to_enc = &ucs4be_desc;
    // UCS-4's private data is one byte-order word; EUC-KR has none.
    static_assert(sizeof(uint32_t) <= sizeof room->to);
    if (room)
        st->to_enc_udata = room->to;
}

extern "C" void *_icv_open(void) {
    generic_state *st = static_cast<generic_state *>(calloc(1, sizeof(generic_state)));
    if (st == NULL) {
        errno = ENOMEM;
        return ICV_FAILURE_HANDLE;
    }
    icv_binding_bind(st, NULL);
    if (_generic_iconv_open(st) == 0) {
        int saved_errno = errno;
        _icv_close(st);
        errno = saved_errno;
        return ICV_FAILURE_HANDLE;
    }
    return st;
}
