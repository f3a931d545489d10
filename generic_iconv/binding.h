#ifndef BINDING_H
#define BINDING_H

// What a module adds to the engine: its binding, modules/<FROM>%<TO>.cpp,
// defines _icv_open by calling icv_open_binding with its two descriptors.
// Its conversion call, icv_binding_iconv behind _icv_iconv, is the engine's
// default (default_binding.cpp) unless the module names a specialised loop.

#include "generic_iconv.h"

// _icv_open for the pair: a zero-filled state with `from` as the source and
// `to` as the target, opened by the engine; the failure handle, with errno
// set, when an allocation fails.
void *icv_open_binding(const enc_desc *from, const enc_desc *to);

size_t icv_binding_iconv(generic_state *st, const unsigned char **inbuf,
                         size_t *inbytesleft, unsigned char **outbuf,
                         size_t *outbytesleft);

#endif
