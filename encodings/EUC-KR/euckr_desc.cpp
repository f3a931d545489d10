#include "encoding_common.h"
#include "euckr.h"

// EUC-KR keeps no state: no private data, no checkpoints, nothing to write
// at reset.
extern "C" const enc_desc euckr_desc = {
    GENERIC_UCS4_NON_ID_CHARS,
    sizeof GENERIC_UCS4_NON_ID_CHARS,
    GENERIC_NON_ID_UCS4_REPLACE_PREFIX,
    sizeof GENERIC_NON_ID_UCS4_REPLACE_PREFIX,
    GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX,
    sizeof GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX,
    ascii_hex_to_int,
    NULL, // init_udata
    NULL, // save_udata
    NULL, // restore_udata
    read_euckr_char,
    read_euckr_wchar,
    output_euckr_char,
    output_euckr_wchar,
    NULL, // reset
    euckr_inc_to_ucs4,
    ucs4_to_euckr_inc,
};
