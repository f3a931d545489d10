#ifndef ALLOC_WATCH_H
#define ALLOC_WATCH_H

// malloc, calloc, realloc and free interposed by the test program
// (alloc_watch.cpp), for the tests that a conversion allocates nothing and
// that every allocation of an open can fail cleanly.  Allocations are
// attributed to a module by their caller's address.

#include <stddef.h>

namespace alloc_watch {

// Attribute allocations called from the code of the loaded object at `path`.
void attribute_to(const char *path);

// Start watching: count every allocation, and make the n-th one attributed
// to the module fail (0: none fails).
void start(int fail_at = 0);

// Stop watching.
void stop();

// Allocations seen since start, by anyone; attributed to the module; and
// attributed ones not freed again.
long all();
long attributed();
int live_attributed();

} // namespace alloc_watch

#endif
