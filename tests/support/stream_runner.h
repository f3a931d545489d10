#ifndef STREAM_RUNNER_H
#define STREAM_RUNNER_H

// Drives a conversion the way a streaming caller does: input in pieces, an
// incomplete character carried into the next piece, a flush at the end, and
// a stop at the first hard failure.  Used to check that where the pieces
// end never changes the result.

#include <errno.h>

#include <functional>
#include <string>
#include <vector>

// (input, in_left, output, out_left) -> result, errno as the call left it.
using convert_fn = std::function<size_t(const unsigned char **, size_t *,
                                        unsigned char **, size_t *)>;

struct stream_outcome {
    std::string output;
    int err = 0;         // 0, or the errno of the call that stopped
    size_t stopped = 0;  // input offset where it stopped (or the input size)
    bool operator==(const stream_outcome &) const = default;
};

inline stream_outcome run_stream(const convert_fn &convert, const std::string &input,
                                 const std::vector<size_t> &cuts) {
    stream_outcome out;
    std::string pending; // unconsumed bytes carried into the next piece
    size_t offset = 0;   // input offset of pending[0]
    std::vector<size_t> ends = cuts;
    ends.push_back(input.size());
    size_t start = 0;
    unsigned char buf[4096];
    for (size_t end : ends) {
        std::string piece = pending + input.substr(start, end - start);
        start = end;
        const unsigned char *in = reinterpret_cast<const unsigned char *>(piece.data());
        size_t in_left = piece.size();
        while (in_left > 0) {
            unsigned char *o = buf;
            size_t o_left = sizeof buf;
            size_t r = convert(&in, &in_left, &o, &o_left);
            int err = errno;
            out.output.append(reinterpret_cast<char *>(buf), (size_t)(o - buf));
            if (r != (size_t)-1 || err == E2BIG)
                continue;
            if (err == EINVAL && end != input.size())
                break; // the rest of the character comes with the next piece
            out.err = err;
            out.stopped = offset + (size_t)(in - reinterpret_cast<const unsigned char *>(piece.data()));
            return out;
        }
        size_t used = piece.size() - in_left;
        pending = piece.substr(used);
        offset += used;
    }
    unsigned char *o = buf;
    size_t o_left = sizeof buf;
    convert(nullptr, nullptr, &o, &o_left);
    out.output.append(reinterpret_cast<char *>(buf), (size_t)(o - buf));
    out.stopped = input.size();
    return out;
}

#endif
