#include "test_encodings.h"

#include <errno.h>
#include <stdlib.h>

#include "encoding_common.h"

namespace {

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

int t8_to_ucs4(uint32_t *ucs4, size_t *len, uint32_t inc) {
    if (inc == 0xFD)
        return 0;
    *ucs4 = inc >= 0xFE00 ? 0x10000 + (inc & 0xFF) : inc;
    *len = 4;
    return 4;
}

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

} // namespace

// Both with the engine's own replacement "?" and escape prefixes.
const enc_desc t8_desc = {
    .non_id_chars = GENERIC_UCS4_NON_ID_CHARS,
    .non_id_chars_len = sizeof GENERIC_UCS4_NON_ID_CHARS,
    .non_id_prefix = GENERIC_NON_ID_UCS4_REPLACE_PREFIX,
    .non_id_prefix_len = sizeof GENERIC_NON_ID_UCS4_REPLACE_PREFIX,
    .illegal_prefix = GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX,
    .illegal_prefix_len = sizeof GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX,
    .hex_to_int = ascii_hex_to_int,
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
    .non_id_chars = GENERIC_UCS4_NON_ID_CHARS,
    .non_id_chars_len = sizeof GENERIC_UCS4_NON_ID_CHARS,
    .non_id_prefix = GENERIC_NON_ID_UCS4_REPLACE_PREFIX,
    .non_id_prefix_len = sizeof GENERIC_NON_ID_UCS4_REPLACE_PREFIX,
    .illegal_prefix = GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX,
    .illegal_prefix_len = sizeof GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX,
    .hex_to_int = ascii_hex_to_int,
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
    st->from_enc = from;
    st->to_enc = to;
    st->direct_fn = direct;
    if (_generic_iconv_open(st) != 1)
        abort();
    st->flags = flags;
}

engine_state::~engine_state() {
    _generic_iconv_close(st);
    free(st);
}

engine_result engine_call(generic_state *st, const std::string &input, size_t room) {
    std::string out(room, '\0');
    static const unsigned char empty = 0;
    const unsigned char *in = input.empty()
                                  ? &empty
                                  : reinterpret_cast<const unsigned char *>(input.data());
    const unsigned char *start = in;
    size_t in_left = input.size();
    unsigned char *o = reinterpret_cast<unsigned char *>(out.data());
    size_t o_left = room;
    errno = 0;
    size_t r = _generic_iconv(st, &in, &in_left, &o, &o_left);
    engine_result e{r, errno, (size_t)(in - start), out.substr(0, room - o_left)};
    return e;
}
