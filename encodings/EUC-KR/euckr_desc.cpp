#include "encoding_common.h"
#include "euckr.h"

// EUC-KR keeps no state: no private data, no checkpoints, nothing to write
// at reset.
const enc_desc euckr_desc = {
    .non_id_chars = GENERIC_UCS4_NON_ID_CHARS,
    .non_id_chars_len = sizeof GENERIC_UCS4_NON_ID_CHARS,
    .non_id_prefix = GENERIC_NON_ID_UCS4_REPLACE_PREFIX,
    .non_id_prefix_len = sizeof GENERIC_NON_ID_UCS4_REPLACE_PREFIX,
    .illegal_prefix = GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX,
    .illegal_prefix_len = sizeof GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX,
    .hex_to_int = ascii_hex_to_int,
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
