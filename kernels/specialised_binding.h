#ifndef SPECIALISED_BINDING_H
#define SPECIALISED_BINDING_H

// The conversion call of a module with a loop of its own: a call on a
// handle of exactly the pair From -> To that needs nothing of the general
// machinery (wide characters, a direct hook, composition, restoring
// escapes) runs the engine's loop template instantiated with Ops; any
// other call runs the engine's generic loop.

#include "binding.h"
#include "conversion_loop.h"

template <const enc_desc &From, const enc_desc &To>
inline bool plain_pair(const generic_state *st) {
    return st->from_enc == &From && st->to_enc == &To && !st->from_wchar && !st->to_wchar &&
           st->direct_fn == NULL && st->compose_tbl == NULL &&
           (st->flags & (ICVF_UNHEX_ILLEGAL | ICVF_UNHEX_NONID)) == 0;
}

template <const enc_desc &From, const enc_desc &To, class Ops>
inline size_t specialised_iconv(generic_state *st, const unsigned char **inbuf,
                                size_t *inbytesleft, unsigned char **outbuf,
                                size_t *outbytesleft) {
    if (st != NULL && inbuf != NULL && *inbuf != NULL && plain_pair<From, To>(st)) {
        size_t done = conversion_loop<Ops>(st, inbuf, inbytesleft, outbuf, outbytesleft);
        // A loop whose source checkpoints its state in its reads restores it
        // where the general loop would: after a turn that failed (which
        // leaves room), not when the output ran out.
        if constexpr (requires { &Ops::failed_call; })
            if (done == (size_t)-1 && *outbytesleft != 0)
                Ops::failed_call(st);
        return done;
    }
    return _generic_iconv(st, inbuf, inbytesleft, outbuf, outbytesleft);
}

#endif
