#ifndef TEST_ENCODINGS_H
#define TEST_ENCODINGS_H

// Small encodings of the tests' own, to reach engine paths that EUC-KR ->
// UCS-4BE never takes.
//
// "t8" (source): a byte below 0x80 is that character; 0xFE b is a two-byte
// character, UCS-4 0x10000 + b; 0xFE last in the input is truncated; 0xFF
// is illegal (one byte); 0xFD is well-formed but has no UCS-4 value.
//
// "narrow" (target): one byte per character, codes below 0x100 only; the
// rest are non-identical.  Replacement "?".

#include <stdint.h>

#include <string>
#include <vector>

#include "generic_iconv.h"

extern const enc_desc t8_desc;
extern const enc_desc narrow_desc;

// "shift" (source and target), an encoding with a state in its private
// data: SO (0x0E) shifts into Hangul, SI (0x0F) back.  Unshifted, a byte
// below 0x80 is ASCII; shifted, a byte 0x21-0x7E is the syllable
// U+AC00 + (byte - 0x15), so "5" is U+AC20.  A byte from 0x80 up is
// illegal; met while shifted, the bytes a hex escape shows for it are SO
// and the byte (saved_bytes), which say what it was out of context.
// Read, SO and SI are the characters U+000E and U+000F as well as the
// switches; written, SO and SI come only from the state, before the first
// character of the other kind, and a reset writes SI when the output is
// left shifted.  U+000E and U+000F have no identical character then.
extern const enc_desc shift_desc;
// The same encoding as a separate descriptor, for conversions from shift to
// shift that go through UCS-4.
extern const enc_desc shift_target_desc;
// Whether the private data at *udata says "shifted".
bool shift_is_shifted(const void *udata);

// A binding's direct hook for t8 -> narrow: 'x' is illegal, 'y' has no
// identical character, anything else passes unchanged.
int t8_narrow_direct(uint32_t *out, uint32_t inc);

// An opened engine state over two descriptors, closed at scope end.
struct engine_state {
    generic_state *st;
    engine_state(const enc_desc *from, const enc_desc *to, uint32_t flags = 0,
                 int (*direct)(uint32_t *, uint32_t) = nullptr);
    ~engine_state();
    engine_state(const engine_state &) = delete;
    engine_state &operator=(const engine_state &) = delete;
};

struct engine_result {
    size_t result;
    int err;
    size_t consumed;
    std::string output; // bytes written
};

// One _generic_iconv call with `room` bytes of output room.
engine_result engine_call(generic_state *st, const std::string &input, size_t room);

#endif
