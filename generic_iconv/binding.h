#ifndef BINDING_H
#define BINDING_H

// What a binding provides besides _icv_open: the binding of its pair into a
// state, and the conversion call behind _icv_iconv.  A binding without a
// specialised loop forwards to _generic_iconv.

#include "generic_iconv.h"

// Room for the encodings' private data inside a handle that lives in its
// caller's storage (a one-shot conversion's), so that none is allocated.
struct icv_udata_room {
    alignas(16) unsigned char from[16];
    alignas(16) unsigned char to[16];
};

// Binds the pair into a zero-filled state, as _icv_open does before the
// engine opens it.  Given room, the binding may point a private-data pointer
// into it (zero-filled, for an encoding whose data it knows to fit); the
// encoding's init_udata then sets it up in place.
void icv_binding_bind(generic_state *st, icv_udata_room *room);

size_t icv_binding_iconv(generic_state *st, const unsigned char **inbuf,
                         size_t *inbytesleft, unsigned char **outbuf,
                         size_t *outbytesleft);

#endif
