#include "johab_index.h"
#include "dense_table_homes.h"

template struct utf8_forms_home<JOHAB_INDEX>;
