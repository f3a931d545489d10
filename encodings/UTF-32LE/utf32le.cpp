#include "utf32le.h"
#include "unicode_forms.h"

const enc_desc utf32le_desc = unicode_form<32, unit_order::little>::desc();
