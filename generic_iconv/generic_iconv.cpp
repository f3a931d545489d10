// The engine's life-cycle operations and its conversion entry point.

#include <errno.h>
#include <stdlib.h>

#include "conversion_loop.h"
#include "generic_internal.h"

int generic_init_private_data(generic_state *st) {
    st->signature_pending = st->drop_signature;
    int ok = 1;
    if (st->from_enc->init_udata)
        ok = st->from_enc->init_udata(&st->from_enc_udata) > 0;
    if (ok && st->to_enc->init_udata)
        ok = st->to_enc->init_udata(&st->to_enc_udata) > 0;
    return ok;
}

// Both private pointers must start null, since init_udata creates data only for a null pointer. A
// result of 0 can still leave one side's data allocated.
extern "C" int _generic_iconv_open(generic_state *st) {
    ICV_ASSERT(st != NULL && st->from_enc_udata == NULL && st->to_enc_udata == NULL);
    ICV_ASSERT(!st->from_wchar || !st->to_wchar);
    ICV_ASSERT(st->from_wchar? (NULL != st->from_enc->read_wchar): 1);
    ICV_ASSERT(st->to_wchar? (NULL != st->to_enc->output_wchar): 1);

    int ok = generic_init_private_data(st);
    // Optional: a missing library only leaves transliteration unavailable.
    generic_translit_load(st);
    return ok;
}

// Copes with a half-opened state, as each resource is tested first. The state itself is not freed.
extern "C" void _generic_iconv_close(generic_state *st) {
    if (st->from_enc_udata) {
        free(st->from_enc_udata);
        st->from_enc_udata = NULL;
    }
    if (st->to_enc_udata) {
        free(st->to_enc_udata);
        st->to_enc_udata = NULL;
    }
    if (st->translit_lib)
        generic_translit_unload(st);
}

extern "C" size_t _generic_iconv(generic_state *st, const unsigned char **inbuf,
                                 size_t *inbytesleft, unsigned char **outbuf,
                                 size_t *outbytesleft) {
    if (st == NULL) {
        // With no state to hold an error, errno is set directly.
        errno = EBADF;
        return (size_t)-1;
    }
    if (inbuf == NULL || *inbuf == NULL)
        return generic_iconv_reset(st, outbuf, outbytesleft);
    // No input left: nothing to convert, and the output may be null.
    if (*inbytesleft > 0 && !generic_write_stale_escape(st, outbuf, outbytesleft)) {
        // conversion_loop, which otherwise sets errno, is not reached; the input position is
        // unchanged, so the caller can retry with more room.
        errno = E2BIG;
        return (size_t)-1;
    }
    return conversion_loop<generic_ops>(st, inbuf, inbytesleft, outbuf, outbytesleft);
}
