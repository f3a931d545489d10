#ifndef DENSE_TABLE_HOMES_H
#define DENSE_TABLE_HOMES_H

// The tables made from a dense index or a reverse mapping, as the one object
// that makes each defines it (explicitly instantiating its home).  Every
// other object sees only the declaration.

#include "bmp_index.h"
#if __has_include("utf8_forms.h")
#include "utf8_forms.h"
template <const auto &Index>
constinit const utf8_form_table utf8_forms_home<Index>::table =
    utf8_forms_of(dense_index_maker<Index>::make());
#endif
#if __has_include("utf8_keyed_index.h")
#include "utf8_keyed_index.h"
template <class E>
constinit const utf8_keyed_index<E::utf8_keyed_blocks> utf8_keyed_home<E>::index =
    fold_utf8_keyed<E::utf8_keyed_blocks>(E::reverse_flat());
#endif

#endif
