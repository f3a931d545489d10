// The placeholder reverse table: one pair that no search reaches with a
// code it could match (U+0000 is ASCII, decided before any search).

#include "uni2euc.h"

const unsigned UNI2EUC_TBL_LEN = 1;

const uint32_t uni2euc_tbl[][2] = {{0, 0}};
