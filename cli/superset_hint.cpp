#include "superset_hint.h"

#include <string.h>

#include "registry.h"

void superset_hint::open(const std::string &from) {
    readers_.clear();
    found_ = nullptr;
    for (const icv_registry_row &row : ICV_REGISTRY) {
        if (from != row.extends)
            continue;
        reader r{row.name, std::make_unique<conversion>()};
        std::string why;
        if (r.cd->open(UCS4_NAME, row.name, why))
            readers_.push_back(std::move(r));
    }
}

void superset_hint::note(const unsigned char *p, size_t len) {
    if (found_)
        return;
    char out[64];
    for (const reader &r : readers_) {
        conversion::result got = r.cd->convert(p, len, out, sizeof out);
        r.cd->reset();
        // One UCS-4 code for the whole sequence.
        if (got.err == 0 && got.used == len && got.wrote == 4) {
            found_ = &r;
            return;
        }
    }
}

std::string superset_hint::summary() const {
    if (!found_)
        return "";
    return "icvconv: the input looks like " + found_->name + "; try -f " + found_->name + "\n";
}
