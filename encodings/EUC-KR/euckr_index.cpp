#include "euckr_index.h"

constexpr euckr_index_t EUCKR_INDEX = make_euckr_index();
