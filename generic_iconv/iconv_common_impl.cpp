// The module entry points every module shares; a module's binding only
// names its pair of descriptors.

#include <errno.h>
#include <stdlib.h>

#include "binding.h"
#include "generic_iconv.h"
#include "generic_internal.h"

namespace {

constexpr int ICVSTR_FLAGS = ICVF_SKIP_NUL | ICVF_SUBST_ILLEGAL;
constexpr uint32_t DROP_FLAGS = ICVF_DROP_ILLEGAL | ICVF_DROP_NONID;

generic_state *state_of(void *cd) { return static_cast<generic_state *>(cd); }

void set_bits(uint32_t &flags, uint32_t bits, int on) {
    flags = on ? (flags | bits) : (flags & ~bits);
}

// Binds the module's pair into a zero-filled state.  Given room, the private
// data of an encoding that fits it is put there, for its init_udata to set
// up in place.
void bind_module_pair(generic_state *st, icv_private_data_room *room) {
    const icv_pair &pair = icv_module_pair;
    st->from_enc = pair.from;
    st->to_enc = pair.to;
    if (pair.compose != NULL) {
        st->compose_mode = 0;
        st->compose_tbl = pair.compose->tbl;
        st->compose_tbl_len = pair.compose->len;
    }
    st->drop_signature = pair.drop_signature;
    if (room != NULL && pair.from_fits_room && pair.from->init_udata != NULL)
        st->from_enc_udata = room->from;
    if (room != NULL && pair.to_fits_room && pair.to->init_udata != NULL)
        st->to_enc_udata = room->to;
}

} // namespace

extern "C" const int _lib_version = 1;

extern "C" void *_icv_open(void) {
    generic_state *st = static_cast<generic_state *>(calloc(1, sizeof(generic_state)));
    if (st == NULL) {
        errno = ENOMEM;
        return ICV_FAILURE_HANDLE;
    }
    bind_module_pair(st, NULL);
    if (_generic_iconv_open(st) == 0) {
        int saved_errno = errno;
        _icv_close(st);
        errno = saved_errno;
        return ICV_FAILURE_HANDLE;
    }
    return st;
}

extern "C" void _icv_close(void *cd) {
    if (cd == NULL) {
        errno = EBADF;
        return;
    }
    _generic_iconv_close(state_of(cd));
    free(cd);
}

extern "C" void *_icv_open_attr(int flags, void *) {
    void *cd = _icv_open();
    if (cd != ICV_FAILURE_HANDLE)
        state_of(cd)->flags = (uint32_t)flags;
    return cd;
}

extern "C" size_t _icv_iconv(void *cd, const char **inbuf, size_t *inbytesleft,
                             char **outbuf, size_t *outbytesleft) {
    // The engine speaks unsigned bytes; copy the pointers rather than alias
    // char * as unsigned char *.
    const unsigned char *in = NULL, **inp = NULL;
    unsigned char *out = NULL, **outp = NULL;
    if (inbuf) {
        in = reinterpret_cast<const unsigned char *>(*inbuf);
        inp = &in;
    }
    if (outbuf) {
        out = reinterpret_cast<unsigned char *>(*outbuf);
        outp = &out;
    }
    size_t r;
    // Ahead of any binding's loop: a specialised one knows no escapes.  A
    // call with no input left needs no output, so the codes wait for one
    // with input, or for the flush.
    if (cd != NULL && in != NULL && *inbytesleft > 0 && out != NULL &&
        !generic_write_stale_escape(state_of(cd), outp, outbytesleft)) {
        errno = E2BIG;
        r = (size_t)-1;
    } else {
        r = icv_binding_iconv(state_of(cd), inp, inbytesleft, outp, outbytesleft);
    }
    if (inbuf)
        *inbuf = reinterpret_cast<const char *>(in);
    if (outbuf)
        *outbuf = reinterpret_cast<char *>(out);
    return r;
}

namespace {

// The private handle of a one-shot conversion, on the caller's stack.  Its
// two flags can never call for transliteration, so the library is not
// loaded, and the encodings' private data lives in the room here where it
// fits: then a one-shot conversion allocates nothing.
struct oneshot_handle {
    generic_state st;
    icv_private_data_room room;
};

// Frees only private data that did not fit the room; no library was loaded.
void close_oneshot(oneshot_handle &h) {
    int saved_errno = errno;
    if (h.st.from_enc_udata == h.room.from)
        h.st.from_enc_udata = NULL;
    if (h.st.to_enc_udata == h.room.to)
        h.st.to_enc_udata = NULL;
    _generic_iconv_close(&h.st);
    errno = saved_errno;
}

} // namespace

extern "C" size_t _icv_iconvstr(const char *inarray, size_t *inlen, char *outarray,
                                size_t *outlen, int flags) {
    oneshot_handle h{};
    bind_module_pair(&h.st, &h.room);
    h.st.flags = (uint32_t)(flags & ICVSTR_FLAGS);
    if (!generic_init_private_data(&h.st)) {
        close_oneshot(h);
        return (size_t)-1;
    }
    h.st.via_iconvstr = 1;

    const char *in = inarray;
    char *out = outarray;
    size_t result = _icv_iconv(&h.st, &in, inlen, &out, outlen);
    int error = h.st.error;
    if (error == 0) {
        if (_icv_iconv(&h.st, NULL, inlen, &out, outlen) == (size_t)-1)
            result = (size_t)-1;
    } else if (error == EILSEQ || error == EINVAL) {
        _icv_iconv(&h.st, NULL, inlen, &out, outlen);
        errno = error;
    }
    // E2BIG: no flush, since the room is gone.
    close_oneshot(h);
    return result;
}

extern "C" int _icv_iconvctl(void *cd, int request, void *arg) {
    if (cd == NULL) {
        errno = EBADF;
        return -1;
    }
    if (arg == NULL) {
        errno = EINVAL;
        return -1;
    }
    if ((unsigned)request < ICVCTL_GET_FLAGS || (unsigned)request > ICVCTL_GET_AUX_WORD) {
        errno = ENOTSUP;
        return -1;
    }
    generic_state *st = state_of(cd);
    int *value = static_cast<int *>(arg);
    switch (request) {
    case ICVCTL_GET_FLAGS:
        *value = (int)st->flags;
        break;
    case ICVCTL_GET_DROP:
        *value = (st->flags & DROP_FLAGS) != 0;
        break;
    case ICVCTL_GET_TRANSLIT:
        *value = (st->flags & ICVF_TRANSLIT) != 0;
        break;
    case ICVCTL_SET_FLAGS:
        st->flags = (uint32_t)*value;
        break;
    case ICVCTL_SET_DROP:
        set_bits(st->flags, DROP_FLAGS, *value);
        break;
    case ICVCTL_SET_TRANSLIT:
        set_bits(st->flags, ICVF_TRANSLIT, *value);
        break;
    case ICVCTL_GET_AUX_WORD:
        *value = (int)st->aux_word;
        break;
    }
    return 0;
}
