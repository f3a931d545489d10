// The eight-byte form of the Hangul syllables, read back as the syllables.

#include "hangul8_tbl.h"

const icv_composition icv_composition_hangul8 = {hangul8_tbl, HANGUL8_TBL_LEN};
