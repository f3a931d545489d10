// The conversion call of a module that names no specialised loop: the
// engine's own.

#include "binding.h"

size_t icv_binding_iconv(generic_state *st, const unsigned char **inbuf, size_t *inbytesleft,
                         unsigned char **outbuf, size_t *outbytesleft) {
    return _generic_iconv(st, inbuf, inbytesleft, outbuf, outbytesleft);
}
