#ifndef CONVERSION_DRIVER_H
#define CONVERSION_DRIVER_H

// Calls of icv as programs make them, checked as they go: pointers and
// counts move together and nothing is written past the room.

#include <errno.h>

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "icv.h"

inline constexpr size_t FAIL = (size_t)-1;

// What a conversion of a whole input gives in one call with ample room.
struct outcome {
    std::string out;
    int err = 0;      // 0, EILSEQ or EINVAL
    size_t pos = 0;   // where the input pointer rests on failure
    // Non-identical conversions, as the successful calls reported them: a
    // call that fails (E2BIG included) reports none, so only a conversion in
    // one call has them all.  Not compared by ==.
    size_t count = 0;
    bool operator==(const outcome &o) const { return out == o.out && err == o.err && pos == o.pos; }
    friend std::ostream &operator<<(std::ostream &os, const outcome &o) {
        os << "{out";
        for (unsigned char c : o.out)
            os << ' ' << std::hex << (unsigned)c << std::dec;
        return os << ", err " << o.err << ", pos " << o.pos << ", count " << o.count << "}";
    }
};

// One icv call with exactly `room` bytes of room, guarded against writes
// past it; appends the output to `out`.
inline size_t call(icv_t cd, const char *&in, size_t &left, size_t room, std::string &out, int &err) {
    std::string buf(room + 8, '\xA5');
    char *o = buf.data();
    size_t ol = room;
    char *ip = const_cast<char *>(in);
    const char *in0 = in;
    size_t left0 = left;
    errno = 0;
    size_t r = icv(cd, &ip, &left, &o, &ol);
    err = errno;
    EXPECT_EQ((size_t)(ip - in0), left0 - left) << "input pointer and count disagree";
    EXPECT_EQ((size_t)(o - buf.data()), room - ol) << "output pointer and count disagree";
    EXPECT_EQ(buf.substr(room), std::string(8, '\xA5')) << "written past the room";
    in = ip;
    out.append(buf.data(), room - ol);
    return r;
}

// As a program converts: calls with `room` bytes of room (at least the
// bytes of the longest character), the output taken away after each E2BIG,
// until the input is used up or another error; then a flush, repeated while
// E2BIG.  `check` sees each E2BIG stop.
template <class Check>
outcome run(icv_t cd, const std::string &input, size_t room, Check check) {
    outcome r;
    const char *in = input.data();
    size_t left = input.size();
    int err = 0;
    const char *last_in = nullptr;
    size_t last_out = 0;
    for (;;) {
        size_t res = call(cd, in, left, room, r.out, err);
        if (res != FAIL) {
            r.count += res;
            break;
        }
        if (err != E2BIG) {
            r.err = err;
            break;
        }
        if ((in == last_in && r.out.size() == last_out) || r.out.size() > 32 * input.size() + 64) {
            ADD_FAILURE() << "no progress, or output without end, with " << room << " bytes of room";
            break;
        }
        last_in = in;
        last_out = r.out.size();
        check((size_t)(in - input.data()), r.out);
    }
    r.pos = (size_t)(in - input.data());
    if (r.err == 0) {
        for (int guard = 0; guard < 1000; ++guard) {
            std::string buf(room, '\0');
            char *o = buf.data();
            size_t ol = room;
            errno = 0;
            size_t res = icv(cd, nullptr, nullptr, &o, &ol);
            r.out.append(buf.data(), room - ol);
            if (res != FAIL)
                break;
            EXPECT_EQ(errno, E2BIG);
        }
    }
    return r;
}

inline outcome run(icv_t cd, const std::string &input, size_t room) {
    return run(cd, input, room, [](size_t, const std::string &) {});
}

#endif
