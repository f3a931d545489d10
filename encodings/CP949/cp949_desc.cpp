#include "cp949.h"
#include "encoding_common.h"

// CP949 keeps no state: no private data, no checkpoints, nothing to write
// at reset.
const enc_desc cp949_desc = {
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
    .read_char = read_cp949_char,
    .read_wchar = NULL,
    .output_char = output_cp949_char,
    .output_wchar = NULL,
    .reset = NULL,
    .inc_to_ucs4 = cp949_inc_to_ucs4,
    .ucs4_to_inc = ucs4_to_cp949_inc,
};
