#include "utf16be.h"
#include "unicode_forms.h"

const enc_desc utf16be_desc = unicode_form<16, unit_order::big>::desc();
