// Reading ISO-2022-KR.  Shift bytes and the designator are used up without
// a character; the shift state they set lives in the source's private data,
// which the engine checkpoints around every character.

#include <errno.h>

#include "icv_assert.h"
#include "iso2022kr.h"

namespace {

bool in_gl94(unsigned char b) { return b >= 0x21 && b <= 0x7E; }

// ESC and as much of "$)C" as follows it: a designator, a prefix of one cut
// by the end of the input, or an illegal sequence of the bytes that matched.
int read_designator(generic_state *st, const unsigned char *in, size_t left,
                    uint32_t *inc) {
    for (unsigned i = 1; i < sizeof ISO2022KR_DESIGNATOR; ++i) {
        if (i >= left) {
            st->error = EINVAL;
            return 0;
        }
        if (in[i] != ISO2022KR_DESIGNATOR[i]) {
            st->error = EILSEQ;
            return (int)i;
        }
    }
    *inc = GENERIC_NO_CHAR;
    return sizeof ISO2022KR_DESIGNATOR;
}

} // namespace

int read_iso2022kr_char(generic_state *st, const unsigned char *inbuf,
                        size_t inbytesleft, uint32_t *inc) {
    ICV_ASSERT(st != NULL && inbuf != NULL && inbytesleft != 0);
    iso2022kr_shift &state = static_cast<iso2022kr_udata *>(st->from_enc_udata)->now;
    unsigned char b0 = inbuf[0];
    if (b0 == ISO2022KR_DESIGNATOR[0])
        return read_designator(st, inbuf, inbytesleft, inc);
    if (b0 == ISO2022KR_SO || b0 == ISO2022KR_SI) {
        state.shifted = b0 == ISO2022KR_SO;
        *inc = GENERIC_NO_CHAR;
        return 1;
    }
    if (!state.shifted) {
        if (b0 >= 0x80) {
            st->error = EILSEQ;
            return 1;
        }
        *inc = b0;
        return 1;
    }
    // Shifted: only pairs.  A bad second byte is left to be read again, so
    // an SI or a line end after a broken pair keeps its meaning.
    if (!in_gl94(b0)) {
        st->error = EILSEQ;
        return 1;
    }
    if (inbytesleft < 2) {
        st->error = EINVAL;
        return 0;
    }
    if (!in_gl94(inbuf[1])) {
        st->error = EILSEQ;
        return 1;
    }
    *inc = (uint32_t)(b0 | 0x80) << 8 | (inbuf[1] | 0x80);
    return 2;
}
