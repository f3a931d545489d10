#ifndef PAIR_BULK_H
#define PAIR_BULK_H

// The builds of a generated loop's bulk step, one per CPU level
// (pair_bulk.cpp, compiled once for each with ICV_BULK_LEVEL set to the
// level's number in loop_cpu_level.h): the baseline everywhere, the others
// on x86-64 only.

#include "conversion_loop.h"

void icv_pair_bulk_0(generic_state *st, cursor &c);
#if defined(__x86_64__)
void icv_pair_bulk_1(generic_state *st, cursor &c);
void icv_pair_bulk_2(generic_state *st, cursor &c);
#endif

#endif
