#include "utf16le.h"
#include "unicode_forms.h"

const enc_desc utf16le_desc = unicode_form<16, unit_order::little>::desc();
