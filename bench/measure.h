/*
 * Measures a callable by reading two clocks and two hardware counters before and after it and
 * returning the differences. The constructor opens the cycle counter as group leader and the
 * instruction counter as its member; both run from then on, and the destructor closes them.
 * Without a leader the work is still timed, and the counts stay -1.
 */
#ifndef BENCH_MEASURE_H
#define BENCH_MEASURE_H

// One measurement of a piece of work: wall time, the thread's CPU time, and
// user-space cycles and instructions from perf_event_open where the kernel
// and the machine allow them (a virtual machine without a PMU does not).

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

struct sample {
    double wall_ns = 0, cpu_ns = 0;
    double cycles = -1, instructions = -1; // -1: not available
};

class counters {
public:
    counters() {
        leader_ = open_counter(PERF_COUNT_HW_CPU_CYCLES, -1);
        if (leader_ >= 0)
            insns_ = open_counter(PERF_COUNT_HW_INSTRUCTIONS, leader_);
    }
    ~counters() {
        if (insns_ >= 0)
            close(insns_);
        if (leader_ >= 0)
            close(leader_);
    }
    // A copy would close the same descriptors a second time.
    counters(const counters &) = delete;
    counters &operator=(const counters &) = delete;

    bool have_cycles() const { return leader_ >= 0; }

    template <class Work>
    sample measure(Work &&work) {
        sample s;
        uint64_t c0 = 0, i0 = 0, c1 = 0, i1 = 0;
        read_counts(&c0, &i0);
        // The clock reads sit inside the counter reads, so the times leave out the read() calls.
        double w0 = now(CLOCK_MONOTONIC), t0 = now(CLOCK_THREAD_CPUTIME_ID);
        work();
        double t1 = now(CLOCK_THREAD_CPUTIME_ID), w1 = now(CLOCK_MONOTONIC);
        read_counts(&c1, &i1);
        s.wall_ns = w1 - w0;
        s.cpu_ns = t1 - t0;
        if (leader_ >= 0) {
            s.cycles = (double)(c1 - c0);
            if (insns_ >= 0)
                s.instructions = (double)(i1 - i0);
        }
        return s;
    }

private:
    int leader_ = -1, insns_ = -1;

    static double now(clockid_t clock) {
        timespec ts;
        clock_gettime(clock, &ts);
        return (double)ts.tv_sec * 1e9 + (double)ts.tv_nsec;
    }

    static int open_counter(uint64_t config, int group) {
        perf_event_attr attr;
        // Zeroing leaves the disabled bit clear, so counting starts at open, and read_format 0, so
        // a read yields one 64-bit value.
        memset(&attr, 0, sizeof attr);
        attr.size = sizeof attr;
        attr.type = PERF_TYPE_HARDWARE;
        attr.config = config;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        // Pid 0 with CPU -1 counts the calling thread on whichever CPU it runs, so construct the
        // object on the thread that calls measure().
        return (int)syscall(SYS_perf_event_open, &attr, 0, -1, group, 0);
    }

    void read_counts(uint64_t *cycles, uint64_t *insns) const {
        if (leader_ >= 0 && read(leader_, cycles, sizeof *cycles) != sizeof *cycles)
            *cycles = 0;
        if (insns_ >= 0 && read(insns_, insns, sizeof *insns) != sizeof *insns)
            *insns = 0;
    }
};

#endif
