#ifndef ICV_CHAIN_H
#define ICV_CHAIN_H

// Two modules chained through UCS-4BE, seen from the caller as one.
//
// The first module converts a block of input at a time into a bounded
// buffer of UCS-4 codes; the second converts the buffer into the caller's
// output.  When the second takes every code, the block is done.  When it
// stops early (E2BIG, or a character the target cannot represent), the
// caller's input pointer must rest at the start of the character whose codes
// were not all taken, which needs to know which input bytes made which
// codes: the block is then converted again one character a call, by a
// second handle of the first module (the shadow) that is kept in the state
// the first was in at the start of the block.  After each block taken whole
// the shadow repeats the first's calls; either way it ends in the first's
// state again.  A shadow that gets other results than the first, for the
// same calls or for the same input in smaller calls, breaks the conversion
// (EIO).
//
// The first module has then read further than the caller's pointer; its
// codes stay held, with a copy of their input bytes, and are written when
// the caller passes the same bytes again, as it does after E2BIG.  Input
// that differs (the caller skipped a byte) drops them.  Bytes that give no
// code (dropped input, a shift) go with the character after them.

#include <stddef.h>

#include "icv_conv.h"

icv_chain *icv_chain_new();
void icv_chain_free(icv_chain *ch);

// A conversion call with input (*inbuf not null) and an output buffer.
size_t icv_chain_convert(icv_conv *c, const char **inbuf, size_t *inbytesleft, char **outbuf,
                         size_t *outbytesleft);

// A call without input: a flush when outbuf and *outbuf are not null,
// otherwise a reset without output.
size_t icv_chain_flush(icv_conv *c, char **outbuf, size_t *outbytesleft);

#endif
