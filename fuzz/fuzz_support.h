#ifndef FUZZ_SUPPORT_H
#define FUZZ_SUPPORT_H

// What both fuzz targets share: the module's entry points linked in, and a
// reference conversion to compare against.

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "generic_iconv.h"

#define FUZZ_CHECK(cond)                                                       \
    do {                                                                       \
        if (!(cond)) {                                                         \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            abort();                                                           \
        }                                                                      \
    } while (0)

// Reads fuzzer-chosen parameters off the front of the input.
struct fuzz_input {
    const unsigned char *data;
    size_t size;
    unsigned take(unsigned fallback) {
        if (size == 0)
            return fallback;
        --size;
        return *data++;
    }
};

inline uint32_t fuzz_flags(unsigned selector) {
    const uint32_t choices[] = {ICVF_DROP_ILLEGAL, ICVF_SUBST_ILLEGAL, ICVF_HEX_ILLEGAL,
                                ICVF_UNHEX_ILLEGAL, ICVF_UNHEX_NONID};
    uint32_t flags = 0;
    for (unsigned i = 0; i < 5; ++i)
        if (selector & (1u << i))
            flags |= choices[i];
    return flags;
}

#endif
