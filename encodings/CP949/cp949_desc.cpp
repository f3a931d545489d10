#include "cp949.h"
#include "encoding_common.h"

// CP949 keeps no state: no private data, no checkpoints, nothing to write
// at reset.
const enc_desc cp949_desc = {
    ASCII_REPLACEMENT_SLOTS,
    .init_udata = NULL,
    .save_udata = NULL,
    .restore_udata = NULL,
    .read_char = read_cp949_char,
    .read_wchar = NULL,
    .output_char = output_cp949_char,
    .output_wchar = NULL,
    .reset = NULL,
    .inc_to_ucs4 = cp949_inc_to_ucs4,
    .ucs4_to_inc = ucs4_to_cp949_inc,
};
