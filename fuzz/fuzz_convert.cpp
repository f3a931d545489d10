// Fuzzes the conversion calls.  Leading bytes choose the flags, the output
// room per call and where the input is split; the rest is the input, copied
// into an allocation of exactly its size so any read past it is caught.
// With the top bit of the first byte set, the rest is not the input itself
// but operations that build it (fuzz_expand.h): long runs of valid pairs,
// ASCII blocks, blocks that change kind at a chosen rhythm.
//
// Every call is made on the module and on the reference model
// (tests/reference/), a plain reading of the bytes written apart from the
// engine, and the two must agree on the result, errno, the input used and
// every byte written.  On top of that, on every input:
//  1. split invariance: the input in two calls (with the unconsumed tail of
//     the first carried into the second) gives what one call gives;
//  2. output-room invariance: with the room stepped per call, nothing is
//     written past the room, a call with room for the largest unit always
//     makes progress, and the result is the same;
//  3. the specialised and the generic loop agree;
//  4. a one-shot conversion (_icv_iconvstr) agrees with the model;
//  5. with bit 6 of the first byte, a control request (_icv_iconvctl)
//     between two calls, answered and acted on as the model does;
//  6. with ICVF_HEX_ILLEGAL, the escapes fed back under ICVF_UNHEX_ILLEGAL
//     give back the bad bytes.

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "euckr_ucs4be_model.h"
#include "fuzz_expand.h"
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

// A control request made before call number `at` of a stream (-1: none).
struct control {
    int at = -1;
    int request = 0;
    int value = 0;
};

// The largest output one step of a turn can produce: a hex escape of a
// two-byte sequence (48 bytes), or five pending escape codes (20 bytes).
constexpr size_t LARGEST_UNIT = 48;

// Converts `input` in pieces ending at `cut`, with at most `room` output
// bytes per call (0: plenty), as a streaming caller would, and makes every
// call on the model too.
outcome stream(convert_call call, uint32_t flags, const unsigned char *input, size_t size,
               size_t cut, size_t room, control ctl = {}) {
    outcome r;
    generic_state *st = static_cast<generic_state *>(_icv_open_attr((int)flags, nullptr));
    FUZZ_CHECK(st != ICV_FAILURE_HANDLE);
    ref_state model;
    ref_open(&model, flags);
    std::vector<unsigned char> buf((room ? std::max(room, LARGEST_UNIT) : 24 * size + 56) + 8);
    std::vector<unsigned char> model_buf(buf.size());
    size_t limit = room ? room : buf.size() - 8; // may widen up to LARGEST_UNIT
    size_t pos = 0, end = cut;
    for (int call_no = 0;; ++call_no) {
        if (call_no == ctl.at) {
            int arg = ctl.value, model_arg = ctl.value, model_err = 0;
            errno = 0;
            int res = _icv_iconvctl(st, ctl.request, &arg);
            int err = errno;
            FUZZ_CHECK(res == ref_iconvctl(&model, ctl.request, &model_arg, &model_err));
            FUZZ_CHECK(arg == model_arg);
            FUZZ_CHECK(res == 0 || err == model_err);
        }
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

        const unsigned char *model_in = input + pos;
        size_t model_left = end - pos, model_room = limit;
        unsigned char *model_o = model_buf.data();
        int model_err = 0;
        size_t model_res = ref_iconv(&model, &model_in, &model_left, &model_o, &model_room,
                                     &model_err);
        FUZZ_CHECK(res == model_res);
        FUZZ_CHECK(err == model_err);
        FUZZ_CHECK(left == model_left);
        FUZZ_CHECK(o_left == model_room);
        FUZZ_CHECK(memcmp(buf.data(), model_buf.data(), written) == 0);

        r.output.append(reinterpret_cast<char *>(buf.data()), written);
        pos += used;
        if (res != (size_t)-1) {
            FUZZ_CHECK(pos == end);
            if (end == size)
                break;
            end = size;
            continue;
        }
        if (err == E2BIG) {
            if (limit >= LARGEST_UNIT)
                FUZZ_CHECK(used > 0 || written > 0);
            if (used == 0 && written == 0 && limit < LARGEST_UNIT)
                limit = LARGEST_UNIT; // a unit larger than this room: widen it
            continue;
        }
        if (err == EINVAL && end != size) {
            end = size; // carry the incomplete character into the next piece
            continue;
        }
        r.err = err;
        r.stopped = pos;
        _icv_close(st);
        return r;
    }
    unsigned char *o = buf.data(), *model_o = model_buf.data();
    size_t o_left = buf.size(), model_room = buf.size();
    int model_err = 0;
    size_t res = _icv_iconv(st, nullptr, nullptr, reinterpret_cast<char **>(&o), &o_left);
    FUZZ_CHECK(res == ref_reset(&model, &model_o, &model_room, &model_err));
    FUZZ_CHECK(o_left == model_room);
    FUZZ_CHECK(memcmp(buf.data(), model_buf.data(), buf.size() - o_left) == 0);
    r.output.append(reinterpret_cast<char *>(buf.data()), buf.size() - o_left);
    r.stopped = size;
    _icv_close(st);
    return r;
}

// One whole buffer through _icv_iconvstr with `room` bytes of output, and
// through the model.
void one_shot(const unsigned char *input, size_t size, int flags, size_t room) {
    std::vector<unsigned char> out(room + 8, 0xA5), model_out(room + 8, 0xA5);
    size_t in_len = size, out_len = room, model_in_len = size, model_out_len = room;
    int model_err = 0;
    errno = 0;
    size_t res = _icv_iconvstr(reinterpret_cast<const char *>(input), &in_len,
                               reinterpret_cast<char *>(out.data()), &out_len, flags);
    int err = errno;
    size_t model_res = ref_iconvstr(input, &model_in_len, model_out.data(), &model_out_len,
                                    flags, &model_err);
    FUZZ_CHECK(res == model_res);
    FUZZ_CHECK(err == model_err);
    FUZZ_CHECK(in_len == model_in_len);
    FUZZ_CHECK(out_len == model_out_len);
    FUZZ_CHECK(memcmp(out.data(), model_out.data(), room - out_len) == 0);
    for (size_t i = room; i < out.size(); ++i)
        FUZZ_CHECK(out[i] == 0xA5);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool model_loaded = ref_load_mapping(ICV_DUMP_PATH) == 0;
    FUZZ_CHECK(model_loaded);
    fuzz_input f{data, size};
    unsigned selector = f.take(0);
    uint32_t flags = fuzz_flags(selector);
    size_t room = f.take(0) % 65;
    size_t cut_choice = f.take(0) | f.take(0) << 8;
    std::vector<unsigned char> text(f.data, f.data + f.size);
    if (selector & 0x80) {
        text.resize(4096);
        text.resize(fuzz_expand(f.data, f.size, text.data(), text.size()));
    }
    size_t n = text.size();
    // Exactly the input's size, so that a read past its end is caught.
    unsigned char *input = static_cast<unsigned char *>(malloc(n ? n : 1));
    if (n)
        memcpy(input, text.data(), n);
    size_t cut = n ? cut_choice % (n + 1) : 0;

    outcome whole = stream(through_module, flags, input, n, n, 0);
    FUZZ_CHECK(stream(through_module, flags, input, n, cut, 0) == whole);
    FUZZ_CHECK(stream(through_module, flags, input, n, n, room) == whole);
    FUZZ_CHECK(stream(_generic_iconv, flags, input, n, cut, room) == whole);

    // A one-shot conversion honours only ICVF_SKIP_NUL and ICVF_SUBST_ILLEGAL
    // of the flags it is given; give it others too.
    int str_flags = (int)(flags | ((selector >> 5) & 3));
    one_shot(input, n, str_flags, room ? cut_choice % (4 * n + 9) : 4 * n + 8);

    if (selector & 0x40) {
        control ctl;
        ctl.at = (int)((cut_choice >> 8) % 4);
        ctl.request = 1 + (int)(cut_choice % 7);
        ctl.value = ctl.request == ICVCTL_SET_FLAGS
                        ? (int)(fuzz_flags((unsigned)(cut_choice >> 3)) |
                                (cut_choice & 0x80 ? ICVF_DROP_NONID | ICVF_TRANSLIT : 0))
                        : (int)((cut_choice >> 4) & 1);
        stream(through_module, flags, input, n, cut, room, ctl);
    }

    if (flags == ICVF_HEX_ILLEGAL && whole.err == 0 && memmem(input, n, "IL--", 4) == nullptr) {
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
            for (size_t i = 0; i < n;) {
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
