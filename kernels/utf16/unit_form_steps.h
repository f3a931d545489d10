#ifndef UNIT_FORM_STEPS_H
#define UNIT_FORM_STEPS_H

// What the halves of the UTF-16 and UTF-32 forms share (utf16_half_steps.h,
// utf32_half_steps.h): the order of a form fixed by its name, or, for the
// marked forms, by the byte-order word (unicode_forms.h), which only the
// turns change.  E is the encoding's traits, whose `order` says which.

#include "half_steps.h"
#include "unicode_forms.h"

template <class E, unsigned Bits, class Little, class Big> struct unit_form_decode_steps {
    struct mark {};
    static mark save(generic_state *) { return {}; }
    static void restore(generic_state *, mark) {}
    static void step(generic_state *st, cursor &c) {
        if constexpr (E::order == unit_order::little) {
            Little::step(st, c);
        } else if constexpr (E::order == unit_order::big) {
            Big::step(st, c);
        } else {
            uint32_t word = *static_cast<const uint32_t *>(st->from_enc_udata);
            if (!(word & UNIT_SETTLED))
                return; // the first unit may be a mark: a turn's
            (word & UNIT_BIG ? Big::step : Little::step)(st, c);
        }
    }
    // The general loop checkpoints the byte-order word before every read
    // and goes back to it when a call fails; without the general machinery
    // the read and the failed call do it.
    static int read(generic_state *st, const unsigned char *in, size_t left, uint32_t *inc) {
        if constexpr (E::order == unit_order::marked)
            save_unit_order(st->from_enc_udata);
        return unicode_form<Bits, E::order>::read(st, in, left, inc);
    }
    static void failed_call(generic_state *st) {
        if constexpr (E::order == unit_order::marked)
            restore_unit_order(st->from_enc_udata);
    }
};

template <class E, class Little, class Big> struct unit_form_encode_steps {
    static void step(generic_state *st, cursor &c) {
        if constexpr (E::order == unit_order::big) {
            Big::step(st, c);
        } else {
            if constexpr (E::order == unit_order::marked)
                if (!(*static_cast<const uint32_t *>(st->to_enc_udata) & UNIT_SETTLED))
                    return; // the mark goes out with the first character: a turn's
            Little::step(st, c);
        }
    }
};

#endif
