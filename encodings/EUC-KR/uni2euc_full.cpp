// The full reverse table, as generated.

#include "uni2euc.h"
#include "uni2euc_tbl.h"

const uint32_t (*const uni2euc_searched)[2] = uni2euc_tbl;
const unsigned UNI2EUC_SEARCHED_LEN = UNI2EUC_TBL_LEN;
