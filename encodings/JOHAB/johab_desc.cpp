#include "encoding_common.h"
#include "johab.h"

// JOHAB keeps no state: no private data, no checkpoints, nothing to write
// at reset.
const enc_desc johab_desc = {
    ASCII_REPLACEMENT_SLOTS,
    .init_udata = NULL,
    .save_udata = NULL,
    .restore_udata = NULL,
    .read_char = read_johab_char,
    .read_wchar = NULL,
    .output_char = output_johab_char,
    .output_wchar = NULL,
    .reset = NULL,
    .inc_to_ucs4 = johab_inc_to_ucs4,
    .ucs4_to_inc = ucs4_to_johab_inc,
};
