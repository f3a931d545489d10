#ifndef ICVCONV_SUPERSET_HINT_H
#define ICVCONV_SUPERSET_HINT_H

// The hint "the input looks like X; try -f X": X is an encoding that the
// registry says extends the input's (its column "extends"), and the input
// holds an illegal sequence that X reads as one character.

#include <stddef.h>

#include <memory>
#include <string>
#include <vector>

#include "conversion.h"

class superset_hint {
public:
    // Opens a reader of each encoding that extends FROM (a canonical name);
    // one without a module here is left out.
    void open(const std::string &from);
    // An illegal sequence of the input, p[0..len).
    void note(const unsigned char *p, size_t len);
    // The hint, ending in a newline; "" when no superset read a sequence.
    std::string summary() const;

private:
    struct reader {
        std::string name;
        std::unique_ptr<conversion> cd;
    };
    std::vector<reader> readers_;
    const reader *found_ = nullptr;
};

#endif
