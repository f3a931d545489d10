#ifndef PAIR_TABLE_H
#define PAIR_TABLE_H

// Bisection over a generated table of {key, value} pairs sorted strictly
// ascending by key.

#include <stdint.h>

template <unsigned N>
inline bool find_pair_value(const uint32_t (&tbl)[N][2], uint32_t key, uint32_t *value) {
    unsigned lo = 0, hi = N; // the key, if present, lies in [lo, hi)
    while (lo < hi) {
        unsigned mid = lo + (hi - lo) / 2;
        if (key < tbl[mid][0]) {
            hi = mid;
        } else if (key > tbl[mid][0]) {
            lo = mid + 1;
        } else {
            *value = tbl[mid][1];
            return true;
        }
    }
    return false;
}

#endif
