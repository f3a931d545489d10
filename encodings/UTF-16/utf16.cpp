#include "utf16.h"
#include "unicode_forms.h"

const enc_desc utf16_desc = unicode_form<16, unit_order::marked>::desc();
