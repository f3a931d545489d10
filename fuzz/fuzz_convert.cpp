// Fuzzes the conversion calls.  Leading bytes choose the flags, the output
// room per call and where the input is split; the rest is the input, copied
// into an allocation of exactly its size so any read past it is caught.
// Checked on every input:
//  1. split invariance: the input in two calls (with the unconsumed tail of
//     the first carried into the second) gives what one call gives;
//  2. output-room invariance: with the room stepped per call, bytes arrive
//     in whole units, nothing is written past the room, and a call with room
//     for the largest unit always makes progress; the result is the same;
//  3. the specialised and the generic loop agree; with ICVF_HEX_ILLEGAL the
//     escapes fed back under ICVF_UNHEX_ILLEGAL give back the bad bytes.

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace {

using convert_call = size_t (*)(generic_state *, const unsigned char **, size_t *,
                                unsigned char **, size_t *);

size_t through_module(generic_state *st, const unsigned char **in, size_t *in_left,
                      unsigned char **out, size_t *out_left) {
    return _icv_iconv(st, reinterpret_cast<const char **>(in), in_left,
                      reinterpret_cast<char **>(out), out_left);
}

struct outcome {
    std::string output;
    int err = 0;
    size_t stopped = 0;
    bool operator==(const outcome &) const = default;
};

// The largest output one step of a turn can produce: a hex escape of a
// two-byte sequence (48 bytes), or five pending escape codes (20 bytes).
constexpr size_t LARGEST_UNIT = 48;

// Converts `input` in pieces ending at `cut`, with at most `room` output
// bytes per call (0: plenty), as a streaming caller would.
outcome stream(convert_call call, uint32_t flags, const unsigned char *input, size_t size,
               size_t cut, size_t room) {
    outcome r;
    generic_state *st = static_cast<generic_state *>(_icv_open_attr((int)flags, nullptr));
    FUZZ_CHECK(st != ICV_FAILURE_HANDLE);
    std::vector<unsigned char> buf((room ? std::max(room, LARGEST_UNIT) : 4 * size * 24 + 56) + 8);
    size_t limit = room ? room : buf.size() - 8; // may widen up to LARGEST_UNIT
    size_t pos = 0, end = cut;
    for (;;) {
        const unsigned char *in = input + pos;
        size_t left = end - pos;
        // Canaries past the room.  (Inside the room, the engine's output stage
        // may write a unit and take it back when the rest does not fit.)
        memset(buf.data() + limit, 0xA5, buf.size() - limit);
        unsigned char *o = buf.data();
        size_t o_left = limit;
        errno = 0;
        size_t res = call(st, &in, &left, &o, &o_left);
        int err = errno;
        size_t used = end - pos - left, written = limit - o_left;
        for (size_t i = limit; i < buf.size(); ++i)
            FUZZ_CHECK(buf[i] == 0xA5);
        r.output.append(reinterpret_cast<char *>(buf.data()), written);
        pos += used;
        if (res != (size_t)-1) {
            FUZZ_CHECK(pos == end);
            if (end == size)
                break;
            end = size;
            continue;
        }
        if (res == (size_t)-1 && err == E2BIG) {
            if (limit >= LARGEST_UNIT)
                FUZZ_CHECK(used > 0 || written > 0);
            if (used == 0 && written == 0 && limit < LARGEST_UNIT)
                limit = LARGEST_UNIT; // a unit larger than this room: widen it
            continue;
        }
        if (res == (size_t)-1 && err == EINVAL && end != size) {
            end = size; // carry the incomplete character into the next piece
            continue;
        }
        FUZZ_CHECK(res == (size_t)-1);
        r.err = err;
        r.stopped = pos;
        _icv_close(st);
        return r;
    }
    unsigned char *o = buf.data();
    size_t o_left = buf.size();
    _icv_iconv(st, nullptr, nullptr, reinterpret_cast<char **>(&o), &o_left);
    r.output.append(reinterpret_cast<char *>(buf.data()), buf.size() - o_left);
    r.stopped = size;
    _icv_close(st);
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_input f{data, size};
    uint32_t flags = fuzz_flags(f.take(0));
    size_t room = f.take(0) % 65;
    size_t cut_choice = f.take(0) | f.take(0) << 8;
    // Exactly the input's size, so that a read past its end is caught.
    unsigned char *input = static_cast<unsigned char *>(malloc(f.size ? f.size : 1));
    memcpy(input, f.data, f.size);
    size_t cut = f.size ? cut_choice % (f.size + 1) : 0;

    outcome whole = stream(through_module, flags, input, f.size, f.size, 0);
    FUZZ_CHECK(stream(through_module, flags, input, f.size, cut, 0) == whole);
    FUZZ_CHECK(stream(through_module, flags, input, f.size, f.size, room) == whole);
    FUZZ_CHECK(stream(_generic_iconv, flags, input, f.size, cut, room) == whole);

    if (flags == ICVF_HEX_ILLEGAL && whole.err == 0 &&
        memmem(input, f.size, "IL--", 4) == nullptr) {
        // Escapes written for illegal input and read back give back the
        // bytes they stand for.  Keep to inputs of ASCII and illegal
        // sequences, whose output is all ASCII and can be fed back as it is.
        std::string ascii;
        bool all_ascii = true;
        for (size_t i = 0; i + 3 < whole.output.size() && all_ascii; i += 4) {
            all_ascii = whole.output.compare(i, 3, std::string(3, '\0')) == 0 &&
                        (unsigned char)whole.output[i + 3] < 0x80;
            ascii += whole.output[i + 3];
        }
        if (all_ascii) {
            outcome restored = stream(through_module, ICVF_UNHEX_ILLEGAL,
                                      reinterpret_cast<const unsigned char *>(ascii.data()),
                                      ascii.size(), ascii.size(), 0);
            // ASCII characters come back as UCS-4 units, each illegal
            // sequence (a high byte and the byte after it) as its raw bytes.
            std::string expected;
            for (size_t i = 0; i < f.size;) {
                if (input[i] < 0x80) {
                    expected.append(3, '\0');
                    expected += (char)input[i++];
                } else {
                    expected.append(reinterpret_cast<const char *>(input + i), 2);
                    i += 2;
                }
            }
            FUZZ_CHECK(restored.output == expected);
        }
    }
    free(input);
    return 0;
}
