#ifndef UNI2EUC_H
#define UNI2EUC_H

// The reverse table of the EUC-KR mapping, {Unicode value, EUC-KR inc},
// strictly ascending by Unicode value.  It is defined in an object of its
// own, and each module links one of two:
//  * uni2euc_tbl.cpp, the full table, generated with euc2uni_tbl.h as its
//    exact inverse: every module that writes EUC-KR (or an encoding that
//    reuses its mapping);
//  * uni2euc_placeholder.cpp, the single pair {0, 0}: the module that only
//    reads EUC-KR, whose euckr_desc then finds no EUC-KR form for anything
//    the table would give.
// modules/CMakeLists.txt says which module carries which.

#include <stdint.h>

extern const uint32_t uni2euc_tbl[][2];
extern const unsigned UNI2EUC_TBL_LEN;

#endif
