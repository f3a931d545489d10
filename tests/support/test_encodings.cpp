/*
 * Implements three small encodings as sets of callbacks in enc_desc tables, plus helpers that open
 * an engine state and run one conversion call on it. A reader turns input bytes into an inc,
 * inc_to_ucs4 and ucs4_to_inc carry it over to the target's inc, and a writer stores that as
 * bytes; t8_narrow_direct goes from inc to inc without UCS-4. Readers and writers report failure
 * through st->error, while the mapping functions just return 0. Only shift keeps state between
 * characters, reached through from_enc_udata when reading and to_enc_udata when writing.
 */
#include "test_encodings.h"

#include <errno.h>
#include <stdlib.h>

#include "encoding_common.h"

namespace {

// Returns the length of the character or, with st->error set, the number of illegal bytes: 1 for
// 0xFF, 0 for a truncated 0xFE.
int read_t8(generic_state *st, const unsigned char *in, size_t left, uint32_t *inc) {
    if (in[0] == 0xFF) {
        st->error = EILSEQ;
        return 1;
    }
    if (in[0] == 0xFE) {
        if (left < 2) {
            st->error = EINVAL;
            return 0;
        }
        *inc = 0xFE00u | in[1];
        return 2;
    }
    *inc = in[0];
    return 1;
}

// 0xFD gives 0 and leaves both outputs untouched. The inc 0xFE41 becomes 0x10000 + 0x41 = 0x10041.
int t8_to_ucs4(uint32_t *ucs4, size_t *len, uint32_t inc) {
    if (inc == 0xFD)
        return 0;
    *ucs4 = inc >= 0xFE00 ? 0x10000 + (inc & 0xFF) : inc;
    *len = 4;
    return 4;
}

// Codes 0xFD to 0xFF are refused because those byte values have special meanings on reading.
int ucs4_to_t8(uint32_t *inc, const uint32_t *ucs4, size_t) {
    uint32_t c = *ucs4;
    if (c >= 0x10000 && c <= 0x100FF)
        *inc = 0xFE00 | (c & 0xFF);
    else if (c < 0xFD)
        *inc = c;
    else
        return 0;
    return 4;
}

int write_t8(generic_state *st, uint32_t inc, unsigned char *out, size_t left) {
    size_t n = inc >= 0xFE00 ? 2 : 1;
    // Room for the whole character is checked first, so E2BIG never leaves a lone 0xFE behind.
    if (left < n) {
        st->error = E2BIG;
        return 0;
    }
    if (n == 2) {
        out[0] = 0xFE;
        out[1] = (unsigned char)inc;
    } else {
        out[0] = (unsigned char)inc;
    }
    return (int)n;
}

int narrow_to_ucs4(uint32_t *ucs4, size_t *len, uint32_t inc) {
    *ucs4 = inc;
    *len = 4;
    return 4;
}

int ucs4_to_narrow(uint32_t *inc, const uint32_t *ucs4, size_t) {
    if (*ucs4 >= 0x100)
        return 0;
    *inc = *ucs4;
    return 4;
}

// Keeps the low byte only: the inc 0xFFFF0001 in test_compose.cpp comes out as 0x01.
int write_narrow(generic_state *st, uint32_t inc, unsigned char *out, size_t left) {
    if (left < 1) {
        st->error = E2BIG;
        return 0;
    }
    out[0] = (unsigned char)inc;
    return 1;
}

int read_narrow(generic_state *, const unsigned char *in, size_t, uint32_t *inc) {
    *inc = in[0];
    return 1;
}

constexpr unsigned char SO = 0x0E, SI = 0x0F;
constexpr uint32_t SHIFTED = 0x8000; // shifted incs: SHIFTED | byte

struct shift_udata {
    int shifted;
    int checkpoint;
};

// Memory already at *udata is reused and set back to unshifted, so a repeated call does not
// allocate again.
int init_shift(void **udata) {
    if (*udata == nullptr)
        *udata = malloc(sizeof(shift_udata));
    if (*udata == nullptr) {
        errno = ENOMEM;
        return 0;
    }
    *static_cast<shift_udata *>(*udata) = {0, 0};
    return 1;
}

// There is a single checkpoint: a second save replaces the first.
void save_shift(void *udata) {
    auto *u = static_cast<shift_udata *>(udata);
    u->checkpoint = u->shifted;
}

void restore_shift(void *udata) {
    auto *u = static_cast<shift_udata *>(udata);
    u->shifted = u->checkpoint;
}

int read_shift(generic_state *st, const unsigned char *in, size_t, uint32_t *inc) {
    auto *u = static_cast<shift_udata *>(st->from_enc_udata);
    unsigned char b = in[0];
    // The shift state is left as it was, so reading can go on after the illegal byte in the same
    // mode.
    if (b >= 0x80) {
        if (u->shifted) {
            st->saved_bytes[0] = SO;
            st->saved_bytes[1] = b;
            st->saved_bytes_len = 2;
        }
        st->error = EILSEQ;
        return 1;
    }
    // The state changes before the inc is formed, but SO and SI lie below 0x21 and so come out as
    // plain codes. After SO, '5' (0x35) becomes 0x8035, while a space stays 0x20.
    if (b == SO || b == SI)
        u->shifted = b == SO;
    *inc = u->shifted && b >= 0x21 && b <= 0x7E ? SHIFTED | b : b;
    return 1;
}

int shift_to_ucs4(uint32_t *ucs4, size_t *len, uint32_t inc) {
    *ucs4 = inc & SHIFTED ? 0xAC00 + (inc & 0xFF) - 0x15 : inc;
    *len = 4;
    return 4;
}

int ucs4_to_shift(uint32_t *inc, const uint32_t *ucs4, size_t) {
    uint32_t c = *ucs4;
    // The bounds are U+AC0C and U+AC69, the syllables of bytes 0x21 and 0x7E. U+AC20 gives 0x20 +
    // 0x15 = 0x35, so the inc is 0x8035.
    if (c >= 0xAC00 + 0x21 - 0x15 && c <= 0xAC00 + 0x7E - 0x15)
        *inc = SHIFTED | (c - 0xAC00 + 0x15);
    else if (c < 0x80 && c != SO && c != SI)
        *inc = c;
    else
        return 0;
    return 4;
}

int write_shift(generic_state *st, uint32_t inc, unsigned char *out, size_t left) {
    auto *u = static_cast<shift_udata *>(st->to_enc_udata);
    bool shifted = (inc & SHIFTED) != 0;
    // A change of mode costs one extra byte: unshifted, 0x8035 is written as 0E 35. Testing for
    // both bytes at once keeps the state in step with the output when room runs out.
    size_t n = shifted == (u->shifted != 0) ? 1 : 2;
    if (left < n) {
        st->error = E2BIG;
        return 0;
    }
    if (n == 2)
        *out++ = shifted ? SO : SI;
    *out = (unsigned char)inc;
    u->shifted = shifted;
    return (int)n;
}

int reset_shift(generic_state *st, unsigned char *out, size_t left) {
    auto *u = static_cast<shift_udata *>(st->to_enc_udata);
    // A result of 0 means either nothing to write or no room; E2BIG in st->error marks the second.
    // The state then stays shifted, so a later call can still write the SI.
    if (!u->shifted)
        return 0;
    if (left < 1) {
        st->error = E2BIG;
        return 0;
    }
    out[0] = SI;
    u->shifted = 0;
    return 1;
}

} // namespace

bool shift_is_shifted(const void *udata) {
    return static_cast<const shift_udata *>(udata)->shifted != 0;
}

// All with the engine's own replacement "?" and escape prefixes.
const enc_desc shift_desc = {
    ASCII_REPLACEMENT_SLOTS,
    .init_udata = init_shift,
    .save_udata = save_shift,
    .restore_udata = restore_shift,
    .read_char = read_shift,
    .read_wchar = nullptr,
    .output_char = write_shift,
    .output_wchar = nullptr,
    .reset = reset_shift,
    .inc_to_ucs4 = shift_to_ucs4,
    .ucs4_to_inc = ucs4_to_shift,
};

// Must stay below shift_desc: objects in one file are initialised in order of definition, and this
// one copies the other.
const enc_desc shift_target_desc = shift_desc;

const enc_desc t8_desc = {
    ASCII_REPLACEMENT_SLOTS,
    .init_udata = nullptr,
    .save_udata = nullptr,
    .restore_udata = nullptr,
    .read_char = read_t8,
    .read_wchar = nullptr,
    .output_char = write_t8,
    .output_wchar = nullptr,
    .reset = nullptr,
    .inc_to_ucs4 = t8_to_ucs4,
    .ucs4_to_inc = ucs4_to_t8,
};

const enc_desc narrow_desc = {
    ASCII_REPLACEMENT_SLOTS,
    .init_udata = nullptr,
    .save_udata = nullptr,
    .restore_udata = nullptr,
    .read_char = read_narrow,
    .read_wchar = nullptr,
    .output_char = write_narrow,
    .output_wchar = nullptr,
    .reset = nullptr,
    .inc_to_ucs4 = narrow_to_ucs4,
    .ucs4_to_inc = ucs4_to_narrow,
};

int t8_narrow_direct(uint32_t *out, uint32_t inc) {
    if (inc == 'x')
        return -1;
    if (inc == 'y')
        return 0;
    *out = inc;
    return 1;
}

engine_state::engine_state(const enc_desc *from, const enc_desc *to, uint32_t flags,
                           int (*direct)(uint32_t *, uint32_t)) {
    st = static_cast<generic_state *>(calloc(1, sizeof(generic_state)));
    // The descriptors are held by pointer, so they must outlive the state.
    st->from_enc = from;
    st->to_enc = to;
    st->direct_fn = direct;
    if (_generic_iconv_open(st) != 1)
        abort();
    // Set after the open, which therefore runs with flags still zero.
    st->flags = flags;
}

engine_state::~engine_state() {
    _generic_iconv_close(st);
    free(st);
}

engine_result engine_call(generic_state *st, const std::string &input, size_t room) {
    std::string out(room, '\0');
    static const unsigned char empty = 0;
    // The input pointer must not be null even for empty input, since a null one asks for a reset.
    const unsigned char *in = input.empty()
                                  ? &empty
                                  : reinterpret_cast<const unsigned char *>(input.data());
    const unsigned char *start = in;
    size_t in_left = input.size();
    unsigned char *o = reinterpret_cast<unsigned char *>(out.data());
    size_t o_left = room;
    errno = 0;
    size_t r = _generic_iconv(st, &in, &in_left, &o, &o_left);
    // Braced initialisers run in order, so errno is read before substr can allocate. Output
    // written ahead of a failure is kept: with room 64 and o_left 61, three bytes are returned.
    engine_result e{r, errno, (size_t)(in - start), out.substr(0, room - o_left)};
    return e;
}
