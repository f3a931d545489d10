#ifndef BINDING_H
#define BINDING_H

// What a binding provides besides _icv_open: the conversion call behind
// _icv_iconv.  A binding without a specialised loop forwards to
// _generic_iconv.

#include "generic_iconv.h"

size_t icv_binding_iconv(generic_state *st, const unsigned char **inbuf,
                         size_t *inbytesleft, unsigned char **outbuf,
                         size_t *outbytesleft);

#endif
