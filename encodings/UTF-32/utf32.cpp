#include "utf32.h"
#include "unicode_forms.h"

const enc_desc utf32_desc = unicode_form<32, unit_order::marked>::desc();
