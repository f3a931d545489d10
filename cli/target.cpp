#include "target.h"

#include <errno.h>

#include <algorithm>

namespace {

// Codes asked about in one call; the room is ample for what any target
// writes for them, and a call that still runs out of room is made again
// in halves.
constexpr size_t PIECE = 4096;

} // namespace

std::vector<unsigned char> ucs4be_bytes(const uint32_t *codes, size_t n) {
    std::vector<unsigned char> b(4 * n);
    for (size_t i = 0; i < n; ++i) {
        b[4 * i] = (unsigned char)(codes[i] >> 24);
        b[4 * i + 1] = (unsigned char)(codes[i] >> 16);
        b[4 * i + 2] = (unsigned char)(codes[i] >> 8);
        b[4 * i + 3] = (unsigned char)codes[i];
    }
    return b;
}

bool target_writer::open(const std::string &to, std::string &error) {
    to_ = to;
    const icv_registry_row *row = icv_registry_find(to.c_str());
    lacks_feff_ = row != nullptr && !*row->bom;
    return cd_.open(to, UCS4_NAME, error);
}

bool target_writer::lacks_alone(const unsigned char *ucs4) {
    uint32_t c = (uint32_t)ucs4[0] << 24 | (uint32_t)ucs4[1] << 16 | (uint32_t)ucs4[2] << 8 | ucs4[3];
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return true;
    if (!scalar_tried_) {
        scalar_tried_ = true;
        std::string ignored;
        scalar_cd_.open(to_, ICV_EVERY_SCALAR_NAME, ignored);
    }
    if (!scalar_cd_.is_open())
        return true;
    unsigned char u[4];
    size_t n;
    if (c < 0x80) {
        u[0] = (unsigned char)c;
        n = 1;
    } else if (c < 0x800) {
        u[0] = (unsigned char)(0xC0 | c >> 6);
        u[1] = (unsigned char)(0x80 | (c & 0x3F));
        n = 2;
    } else if (c < 0x10000) {
        u[0] = (unsigned char)(0xE0 | c >> 12);
        u[1] = (unsigned char)(0x80 | (c >> 6 & 0x3F));
        u[2] = (unsigned char)(0x80 | (c & 0x3F));
        n = 3;
    } else {
        u[0] = (unsigned char)(0xF0 | c >> 18);
        u[1] = (unsigned char)(0x80 | (c >> 12 & 0x3F));
        u[2] = (unsigned char)(0x80 | (c >> 6 & 0x3F));
        u[3] = (unsigned char)(0x80 | (c & 0x3F));
        n = 4;
    }
    scalar_cd_.set_flags(0);
    conversion::result r = scalar_cd_.convert(u, n, out_.data(), out_.size());
    scalar_cd_.reset();
    return r.err != 0 || r.count != 0;
}

size_t target_writer::missing(const unsigned char *ucs4, size_t n) {
    out_.resize(64 * PIECE);
    cd_.set_flags(0);
    size_t lacking = 0;
    if (lacks_feff_)
        for (size_t i = 0; i + 4 <= n; i += 4)
            lacking += ucs4[i] == 0 && ucs4[i + 1] == 0 && ucs4[i + 2] == 0xFE && ucs4[i + 3] == 0xFF;
    while (n >= 4) {
        size_t piece = n < 4 * PIECE ? n - n % 4 : 4 * PIECE;
        for (;;) {
            conversion::result r = cd_.convert(ucs4, piece, out_.data(), out_.size());
            cd_.reset();
            if (r.err == 0) {
                lacking += r.count / 4; // four non-identical bytes for each code
                break;
            }
            if (piece == 4) {
                // A code UCS-4BE's reader refuses (U+FFFE, U+FFFF) or the
                // target cannot write even with all that room.
                lacking += lacks_alone(ucs4);
                break;
            }
            piece = (piece / 8) * 4; // half, in whole codes
        }
        ucs4 += piece;
        n -= piece;
    }
    return lacking;
}

size_t target_writer::missing(const uint32_t *codes, size_t n) {
    std::vector<unsigned char> b = ucs4be_bytes(codes, n);
    return missing(b.data(), b.size());
}

std::string target_writer::bytes_of(const std::vector<uint32_t> &codes, unsigned flags) {
    out_.resize(std::max(out_.size(), 64 * codes.size() + 64));
    std::vector<unsigned char> b = ucs4be_bytes(codes.data(), codes.size());
    cd_.set_flags(flags);
    conversion::result r = cd_.convert(b.data(), b.size(), out_.data(), out_.size());
    std::string s(out_.data(), r.wrote);
    r = cd_.flush(out_.data(), out_.size());
    s.append(out_.data(), r.wrote);
    cd_.set_flags(0);
    return s;
}
