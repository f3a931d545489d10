#ifndef ICV_CHAIN_H
#define ICV_CHAIN_H

// Two modules chained through UCS-4BE, seen from the caller as one.
//
// The first module converts one character per call into a bounded buffer
// of UCS-4 codes, so the buffer knows which input bytes made which codes;
// the second converts the whole buffer into the caller's output.  When the
// second stops early (E2BIG, or a character the target cannot represent),
// the caller's input pointer rests at the start of the character whose codes
// were not all taken.  The first module has read further than that; its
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
