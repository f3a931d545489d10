#include "encoding_common.h"
#include "euckr.h"

// EUC-KR keeps no state: no private data, no checkpoints, nothing to write
// at reset.
const enc_desc euckr_desc = {
    ASCII_REPLACEMENT_SLOTS,
    .init_udata = NULL,
    .save_udata = NULL,
    .restore_udata = NULL,
    .read_char = read_euckr_char,
    .read_wchar = read_euckr_wchar,
    .output_char = output_euckr_char,
    .output_wchar = output_euckr_wchar,
    .reset = NULL,
    .inc_to_ucs4 = euckr_inc_to_ucs4,
    .ucs4_to_inc = ucs4_to_euckr_inc,
};
