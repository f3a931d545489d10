#include "encoding_common.h"
#include "utf8.h"

// UTF-8 keeps no state.  Its incs of ASCII characters are the character
// codes, so the shared replacement data and hex digits serve it unchanged.
const enc_desc utf8_desc = {
    ASCII_REPLACEMENT_SLOTS,
    .init_udata = NULL,
    .save_udata = NULL,
    .restore_udata = NULL,
    .read_char = read_utf8_char,
    .read_wchar = NULL,
    .output_char = output_utf8_char,
    .output_wchar = NULL,
    .reset = NULL,
    .inc_to_ucs4 = utf8_inc_to_ucs4,
    .ucs4_to_inc = ucs4_to_utf8_inc,
};
