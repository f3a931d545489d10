#include "johab_index.h"

constexpr johab_index_t JOHAB_INDEX = make_johab_index();
