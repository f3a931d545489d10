#include "utf32be.h"
#include "unicode_forms.h"

const enc_desc utf32be_desc = unicode_form<32, unit_order::big>::desc();
