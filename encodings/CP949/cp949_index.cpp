#include "cp949_index.h"

constexpr euckr_index_t CP949_INDEX = make_cp949_index();
