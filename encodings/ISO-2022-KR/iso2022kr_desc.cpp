#include "encoding_common.h"
#include "iso2022kr.h"

// Escapes and replacements are ASCII, written and recognised in the
// unshifted state.
const enc_desc iso2022kr_desc = {
    ASCII_REPLACEMENT_SLOTS,
    .init_udata = init_iso2022kr_udata,
    .save_udata = save_iso2022kr_udata,
    .restore_udata = restore_iso2022kr_udata,
    .read_char = read_iso2022kr_char,
    .read_wchar = NULL,
    .output_char = output_iso2022kr_char,
    .output_wchar = NULL,
    .reset = reset_iso2022kr_output,
    .inc_to_ucs4 = iso2022kr_inc_to_ucs4,
    .ucs4_to_inc = ucs4_to_iso2022kr_inc,
};
