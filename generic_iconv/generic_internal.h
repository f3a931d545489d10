#ifndef GENERIC_INTERNAL_H
#define GENERIC_INTERNAL_H

// What the engine's own files share; nothing here is exported.

#include <stddef.h>
#include <stdint.h>

#include "generic_iconv.h"
#include "icv_assert.h"

// Working storage of one turn, on the stack of the conversion call.
inline constexpr size_t OUT_AREA_INCS = 128;     // target incs a turn may write
inline constexpr size_t UCS4_SCRATCH_CODES = 16; // UCS-4 codes of one character
inline constexpr size_t TRANSLIT_BUF_CODES = 16; // capacity given to "transliterate"

// Where the caller's pointers and counts stand during a call; written back
// once, when the call returns.
struct cursor {
    const unsigned char *in;
    size_t in_left;
    unsigned char *out;
    size_t out_left;
};

// Output stage: writes the len / 4 target incs all or nothing.  Afterwards
// st->error holds E2BIG if nothing was written for lack of room.
void generic_output_str(generic_state *st, const uint32_t *incs, size_t len,
                        unsigned char **outbuf, size_t *outbytesleft);

// Source incs -> target incs through UCS-4 (or the direct hook).
int incs_to_incs(generic_state *st, uint32_t *out, size_t *out_len,
                 const uint32_t *incs, size_t len);

// The call without input: flush pending codes, then reinitialise.
size_t generic_iconv_reset(generic_state *st, unsigned char **outbuf,
                           size_t *outbytesleft);

// Illegal-input policy.  Fills the output area and clears st->error when a
// flag handles the character; returns false when the call is to fail.
bool generic_illegal_policy(generic_state *st, uint32_t *out, size_t *out_len,
                            const unsigned char *bytes, size_t consumed);

// Non-identical policy; always fills the output area (possibly empty).
void process_non_identical(generic_state *st, uint32_t *out, size_t *out_len,
                           const unsigned char *bytes, uint32_t consumed,
                           const uint32_t *ucs4, size_t ucs4_len);

// "IL--XX" (prefix 0) or "NI--XX" (otherwise) for each byte.
void replace_with_hex_string(generic_state *st, uint32_t *out, size_t *out_len,
                             const unsigned char *bytes, uint32_t count,
                             int prefix);

// Escape restoring, run at the start of a turn while an unhex flag is set.
enum class scan_outcome {
    no_escape,  // go on with the read step
    turn_done,  // a byte was restored or pending codes written: next turn
    input_used, // input ended inside a possible escape: the call succeeds
    no_room,    // pending codes, or a restored byte with the closing bytes
                // before it, did not fit: the call fails with E2BIG
    cut_short,  // input ended inside a character of a possible escape: the
                // codes so far stay pending, the call fails with EINVAL
};
scan_outcome generic_escape_scan(generic_state *st, cursor &c);

// Codes held for an escape whose restoring flags have been cleared since:
// written as text ahead of the call's input, where they stand.  False on
// E2BIG, with nothing written.
bool generic_write_stale_escape(generic_state *st, unsigned char **outbuf,
                                size_t *outbytesleft);

// Composition matcher, the read step when a binding supplies a table in
// mode 0.  *pending_taken tells how many codes of compose_buf the returned
// character used; the turn drops them once the character is written.
// `sorted`: generic_compose_sorted holds for the table, which is then
// searched by halving.
int generic_read_compose_char(generic_state *st, const unsigned char *in,
                              size_t inbytesleft, uint32_t *inc,
                              uint32_t *pending_taken, bool sorted);

// The table is long and its entries ascend by their codes (a sequence
// before the longer ones it begins): checked once a conversion call.
bool generic_compose_sorted(const compose_entry *tbl, uint32_t len);

// The encodings' private data, created (or, where a pointer is already set,
// set up in place) by their init_udata, and the stream at its start; 0 with
// errno set on failure.  The first half of _generic_iconv_open.
int generic_init_private_data(generic_state *st);

// Load the transliteration library at open and unload it at close; both
// leave errno as it was.
void generic_translit_load(generic_state *st);
void generic_translit_unload(generic_state *st);

#endif
