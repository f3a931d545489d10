#ifndef UNI2EUC_H
#define UNI2EUC_H

// The reverse table the EUC-KR mapping searches, {Unicode value, EUC-KR
// inc}, strictly ascending by Unicode value.  It is chosen by an object of
// its own, and each module links one of two:
//  * uni2euc_full.cpp, the generated table uni2euc_tbl (uni2euc_tbl.h), the
//    exact inverse of euc2uni_tbl: every module that writes EUC-KR (or an
//    encoding that reuses its mapping);
//  * uni2euc_placeholder.cpp, the single pair {0, 0}: the module that only
//    reads EUC-KR, whose euckr_desc then finds no EUC-KR form for anything
//    the table would give.
// modules/CMakeLists.txt says which module carries which.

#include <stdint.h>

extern const uint32_t (*const uni2euc_searched)[2];
extern const unsigned UNI2EUC_SEARCHED_LEN;

#endif
