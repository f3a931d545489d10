#ifndef ICVCONV_PROGRESS_H
#define ICVCONV_PROGRESS_H

// A one-line progress bar on standard error: bytes, percent, speed and time
// left (only bytes and speed when the total is unknown), redrawn at most
// four times a second and erased at the end.

#include <stdint.h>

#include <string>

class progress_bar {
public:
    void start(const std::string &name, uint64_t total);
    void update(uint64_t done);
    void finish();
    bool active() const { return active_; }

private:
    bool active_ = false;
    uint64_t total_ = 0;
    double started_ = 0, last_draw_ = 0;
    std::string name_;
};

#endif
