#include "input_positions.h"

#include "icv_flags.h"

bool input_positions::open(const std::string &from, std::string &why) {
    return follow_.open(from, ICVF_SUBST_ILLEGAL, why) && scout_.open(from, ICVF_DROP_ILLEGAL, why);
}

void input_positions::start(int fd) {
    history_.start(fd);
    follow_.restart();
    scout_.restart();
}

bool input_positions::catch_up(uint64_t floor, uint64_t to) {
    for (decoder *d : {&follow_, &scout_})
        if (d->at().offset < floor && !d->follow(history_, to))
            return false;
    return true;
}
