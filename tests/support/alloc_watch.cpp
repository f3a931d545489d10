/*
 * Replaces the C allocator to count calls, refuse a chosen one and list blocks not yet freed,
 * judging by return address whether a call came from one module. A test calls attribute_to once
 * the module is loaded, then start, and reads the counters afterwards. An allocating call passes
 * admit first, then the __libc_ function, then track.
 */
#include "alloc_watch.h"

#include <link.h>
#include <string.h>

extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);
extern "C" void __libc_free(void *);

namespace {

// Nothing here allocates: fixed tables only.
struct segment {
    const char *lo, *hi;
};
segment segments[16];
int segment_count = 0;

bool watching = false;
int fail_at = 0;
long seen_all = 0, seen_attributed = 0;
void *live[256];
int live_count = 0;

bool from_module(const void *caller) {
    for (int i = 0; i < segment_count; ++i)
        if (caller >= segments[i].lo && caller < segments[i].hi)
            return true;
    return false;
}

// Counts the allocation; false when it is the one to fail.
bool admit(const void *caller) {
    if (!watching)
        return true;
    ++seen_all;
    if (!from_module(caller))
        return true;
    // The count starts at 1, so a fail_at of 0 refuses nothing. With 2, the first attributed call
    // passes, the second is refused and the third passes again.
    return ++seen_attributed != fail_at;
}

void *track(void *p, const void *caller) {
    if (watching && p && from_module(caller) && live_count < 256)
        live[live_count++] = p;
    return p;
}

// Ignores watching, so a block freed after stop still leaves the list. The last entry fills the
// gap, as order carries no meaning.
void untrack(void *p) {
    for (int i = 0; i < live_count; ++i) {
        if (live[i] == p) {
            live[i] = live[--live_count];
            return;
        }
    }
}

} // namespace

// Exported whatever the build's visibility default: the modules' calls
// must reach these, not the C library's.
#define INTERPOSED extern "C" __attribute__((visibility("default")))

INTERPOSED void *malloc(size_t n) {
    // Must be read here: inside a helper it would give an address in this program.
    const void *caller = __builtin_return_address(0);
    return admit(caller) ? track(__libc_malloc(n), caller) : nullptr;
}
INTERPOSED void *calloc(size_t n, size_t m) {
    const void *caller = __builtin_return_address(0);
    return admit(caller) ? track(__libc_calloc(n, m), caller) : nullptr;
}
INTERPOSED void *realloc(void *p, size_t n) {
    const void *caller = __builtin_return_address(0);
    if (!admit(caller))
        return nullptr;
    // Comes after admit because a refused realloc leaves the old block valid and still listed.
    untrack(p);
    return track(__libc_realloc(p, n), caller);
}
INTERPOSED void free(void *p) {
    untrack(p);
    __libc_free(p);
}

namespace alloc_watch {

void attribute_to(const char *path) {
    segment_count = 0;
    dl_iterate_phdr(
        [](struct dl_phdr_info *info, size_t, void *data) {
            // The match is exact, so path must be spelled as the loader reports it. Without a
            // match no segment is left and nothing is attributed.
            if (strcmp(info->dlpi_name, static_cast<const char *>(data)) != 0)
                return 0;
            for (int i = 0; i < info->dlpi_phnum && segment_count < 16; ++i) {
                const ElfW(Phdr) &ph = info->dlpi_phdr[i];
                if (ph.p_type != PT_LOAD)
                    continue;
                const char *lo = reinterpret_cast<const char *>(info->dlpi_addr + ph.p_vaddr);
                segments[segment_count++] = {lo, lo + ph.p_memsz};
            }
            return 1;
        },
        const_cast<char *>(path));
}

void start(int n) {
    fail_at = n;
    seen_all = seen_attributed = 0;
    live_count = 0;
    watching = true;
}

void stop() { watching = false; }
long all() { return seen_all; }
long attributed() { return seen_attributed; }
int live_attributed() { return live_count; }

} // namespace alloc_watch
