// The conversion call of every module with a loop of its own, compiled once
// per pair (see pair_descs.h): a call on a plain handle of the pair runs the
// engine's loop template with the operations of the loop of the pair's
// families (ICV_FAMILY_LOOP, a header of kernels/loops/ defining
// family_ops), or of a loop of the pair's own (ICV_OWN_LOOP, a header
// defining icv_own_loop_ops); any other call runs the engine's generic
// loop.  A pair with neither takes the engine's conversion call.

#include "pair_descs.h"
#include "specialised_binding.h"

#if defined(ICV_OWN_LOOP)
#include ICV_OWN_LOOP
#else
#include ICV_FAMILY_LOOP
using icv_own_loop_ops = family_ops<ICV_FROM, ICV_TO>;
#endif

size_t icv_binding_iconv(generic_state *st, const unsigned char **inbuf, size_t *inbytesleft,
                         unsigned char **outbuf, size_t *outbytesleft) {
    return specialised_iconv<ICV_FROM::desc, ICV_TARGET_DESC, icv_own_loop_ops>(
        st, inbuf, inbytesleft, outbuf, outbytesleft);
}
