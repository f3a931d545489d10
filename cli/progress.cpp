/*
 * Draws a one-line progress display on standard error, rewriting it in place. start arms it,
 * update redraws it at intervals, and finish wipes the line; without start, the other two do
 * nothing.
 */
#include "progress.h"

#include <stdio.h>
#include <time.h>

namespace {

double now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

constexpr double MIB = 1024.0 * 1024.0;

} // namespace

void progress_bar::start(const std::string &name, uint64_t total) {
    active_ = true;
    total_ = total;
    name_ = name;
    started_ = now();
    // Zero means nothing drawn yet, which finish relies on.
    last_draw_ = 0;
}

void progress_bar::update(uint64_t done) {
    if (!active_)
        return;
    double t = now();
    // At most four draws a second, however often the caller reports.
    if (t - last_draw_ < 0.25)
        return;
    last_draw_ = t;
    double elapsed = t - started_;
    double speed = elapsed > 0 ? (double)done / elapsed : 0;
    // A pipe has no size, and a file that grows outruns the size it had:
    // then only what is done and how fast.
    if (total_ == 0 || done > total_) {
        fprintf(stderr, "\r\033[K%s %.1f MiB %.0f MiB/s", name_.c_str(), (double)done / MIB,
                speed / MIB);
        fflush(stderr);
        return;
    }
    double fraction = (double)done / (double)total_;
    double left = speed > 0 ? (double)(total_ - done) / speed : 0;
    // Half done gives 10 of the 20 cells; done never exceeds total_ here, so filled stays within
    // the bar.
    int filled = (int)(fraction * 20);
    char bar[21];
    for (int i = 0; i < 20; ++i)
        bar[i] = i < filled ? '#' : '.';
    bar[20] = 0;
    fprintf(stderr, "\r\033[K%s [%s] %3.0f%% %.1f/%.1f MiB %.0f MiB/s %.0f s left", name_.c_str(),
            bar, fraction * 100, (double)done / MIB, (double)total_ / MIB, speed / MIB, left);
    fflush(stderr);
}

void progress_bar::finish() {
    // Leaves the terminal alone if no line was ever drawn.
    if (active_ && last_draw_ != 0)
        fputs("\r\033[K", stderr);
    active_ = false;
}
