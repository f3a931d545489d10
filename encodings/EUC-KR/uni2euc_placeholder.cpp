// The placeholder reverse table: one pair that no search reaches with a
// code it could match (U+0000 is ASCII, decided before any search).

#include "uni2euc.h"

namespace {
const uint32_t placeholder[1][2] = {{0, 0}};
}

const uint32_t (*const uni2euc_searched)[2] = placeholder;
const unsigned UNI2EUC_SEARCHED_LEN = 1;
