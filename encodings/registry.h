#ifndef ICV_REGISTRY_H
#define ICV_REGISTRY_H

// The rows of encodings/registry.tsv, for programs that need an encoding's
// facts at run time (icvconv, the tests, the fuzz targets).  The build
// writes the rows (icv_registry_rows.inc, see cmake/icv_registry.cmake);
// a column the row leaves at "-" is "" here, or 0 for a number.

#include <stddef.h>
#include <string.h>

struct icv_registry_row {
    const char *name;    // as modules spell it, in "<FROM>%<TO>.so"
    const char *folder;  // under encodings/
    unsigned unit;       // bytes in a code unit
    unsigned longest;    // bytes its writer may emit for one character
    const char *codec;   // CPython's codec of it, "" for none
    const char *family;  // of its bulk kernels
    const char *index;   // prefix of its dense indexes' names
    const char *aliases; // comma-separated
    int detect;          // place among icvconv --detect's candidates, 0 none
    const char *marker;  // hex of bytes --detect needs in a file, "" none
    const char *extends; // the encoding it is a superset of, "" none
    const char *compose; // the composition table //COMPOSE reads it with, "" none
    const char *language;  // the language of its text ("ko"), "" any
    const char *signature; // hex byte-order marks, comma-separated, "" none
    const char *bom;     // a U+FEFF first in its stream: "drop", "keep", "" no Unicode form
};

inline constexpr icv_registry_row ICV_REGISTRY[] = {
#include "icv_registry_rows.inc"
};
inline constexpr size_t ICV_REGISTRY_SIZE = sizeof ICV_REGISTRY / sizeof ICV_REGISTRY[0];

// The encoding whose text is the engine's codes, 32 bits each, most
// significant byte first: what a module from any source to it writes is
// that source's characters, and what one from it reads are the codes.
inline constexpr const char ICV_UCS4_NAME[] = "UCS-4BE";

constexpr bool icv_registry_has(const char *name) {
    for (const icv_registry_row &row : ICV_REGISTRY) {
        size_t i = 0;
        while (row.name[i] && row.name[i] == name[i])
            ++i;
        if (row.name[i] == name[i])
            return true;
    }
    return false;
}
static_assert(icv_registry_has(ICV_UCS4_NAME), "the registry has no row for the engine's codes");

// An encoding whose reader passes every scalar value, U+FFFE and U+FFFF
// too, which the reader of ICV_UCS4_NAME refuses: what a target makes of
// such a code is asked through this one.
inline constexpr const char ICV_EVERY_SCALAR_NAME[] = "UTF-8";
static_assert(icv_registry_has(ICV_EVERY_SCALAR_NAME), "the registry has no row for the encoding of every scalar value");

// The row of an encoding by the name modules spell it with; null if none.
inline const icv_registry_row *icv_registry_find(const char *name) {
    for (const icv_registry_row &row : ICV_REGISTRY)
        if (strcmp(row.name, name) == 0)
            return &row;
    return nullptr;
}

#endif
