#include "decoder.h"

#include <errno.h>
#include <string.h>

namespace {

constexpr size_t WINDOW = 64 * 1024;
// Fewer bytes than this left in the window are read again with what follows,
// so that a character cut by the window's end comes whole.
constexpr size_t REFILL = 4096;

uint32_t code_at(const unsigned char *p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// A plain loop, which the compiler vectorizes: lines are short.
size_t count_line_bytes(const unsigned char *p, size_t n) {
    size_t k = 0;
    for (size_t i = 0; i < n; ++i)
        k += p[i] == '\n';
    return k;
}

} // namespace

bool decoder::open(const std::string &from, unsigned flags, std::string &error) {
    if (!cd_.open(UCS4_NAME, from, error) || !cd_.set_flags(flags)) {
        if (error.empty())
            error = "cannot set the flags of a decoder";
        return false;
    }
    const unsigned char nl = '\n';
    char code[4];
    conversion::result r = cd_.convert(&nl, 1, code, sizeof code);
    line_byte_ = r.err == 0 && r.used == 1 && r.wrote == 4 &&
                 code_at(reinterpret_cast<const unsigned char *>(code)) == '\n';
    cd_.reset();
    return true;
}

// A "?" was written for the bad sequence `bytes`: each 0A in it ends a line.
void decoder::after_bad(const unsigned char *bytes, size_t n) {
    if (!line_byte_)
        return;
    if (size_t k = count_line_bytes(bytes, n)) {
        at_.line += k;
        at_.column = 1;
    }
}

// How much of p[0..n) one bulk call takes: up to and with its last 0A, so
// that 0A bytes bad sequences swallow are counted as line ends of a call
// that ends on a line end (column 1), and the rest, which has none, is
// counted as it comes.
size_t decoder::segment(const unsigned char *p, size_t n) const {
    if (!line_byte_)
        return n;
    const void *hit = memrchr(p, '\n', n);
    return hit ? (size_t)(static_cast<const unsigned char *>(hit) - p) + 1 : n;
}

void decoder::restart() {
    cd_.reset();
    at_ = position{};
    questions_ = 0;
    window_len_ = 0;
    window_at_ = 0;
}

// The bytes from where the decoder stands up to `limit`, as far as the
// window holds them.
bool decoder::load(const input_history &h, uint64_t limit, const unsigned char *&p, size_t &n) {
    if (window_.empty()) { // only a decoder that is asked something needs room
        window_.resize(WINDOW);
        out_.resize(4 * WINDOW);
    }
    uint64_t off = at_.offset;
    uint64_t window_end = window_at_ + window_len_;
    bool inside = off >= window_at_ && off < window_end;
    if (!inside || (window_end - off < REFILL && window_end < limit && window_end < h.end())) {
        ssize_t got = h.fetch(off, window_.data(), window_.size());
        if (got <= 0) {
            if (got == 0)
                errno = ESPIPE; // below the floor, or the file shrank
            return false;
        }
        window_at_ = off;
        window_len_ = (size_t)got;
        window_end = off + (uint64_t)got;
    }
    p = window_.data() + (off - window_at_);
    n = (size_t)((limit < window_end ? limit : window_end) - off);
    return true;
}

void decoder::take(const unsigned char *ucs4, size_t n, const codes_fn &each) {
    for (size_t i = 0; i + 4 <= n; i += 4) {
        uint32_t code = code_at(ucs4 + i);
        at_.pass(code);
        questions_ += code == '?';
    }
    if (each && n > 0)
        each(ucs4, n);
}

bool decoder::follow(const input_history &h, uint64_t target, const codes_fn &each) {
    bool whole = false; // the last line end was inside a character
    while (at_.offset < target) {
        const unsigned char *p;
        size_t n;
        if (!load(h, target, p, n))
            return false;
        size_t part = whole ? n : segment(p, n);
        conversion::result r = cd_.convert(p, part, out_.data(), out_.size());
        unsigned long long line = at_.line;
        take(reinterpret_cast<const unsigned char *>(out_.data()), r.wrote, each);
        if (line_byte_) {
            // 0A bytes the call took without writing U+000A were inside bad
            // sequences.
            size_t bytes = count_line_bytes(p, r.used), codes = (size_t)(at_.line - line);
            if (bytes > codes) {
                at_.line += bytes - codes;
                at_.column = 1;
            }
        }
        at_.offset += r.used;
        if (r.err == EINVAL && part < n && r.used < part) {
            whole = true;
            continue;
        }
        whole = false;
        if (r.err == 0 || r.err == E2BIG) {
            if (r.used == 0 && r.wrote == 0) {
                errno = EIO;
                return false;
            }
            continue;
        }
        if (r.err == EINVAL) {
            if (at_.offset + (n - r.used) >= target)
                return true; // the target cuts a character
            continue;        // the window cut it: read on from it
        }
        errno = r.err;
        return false;
    }
    return true;
}

int decoder::next(const input_history &h, uint64_t limit, character &c) {
    const unsigned char *p;
    size_t n;
    // Bytes without a character first: with room for less than one code,
    // the decoder takes them and stops before the next character.
    for (;;) {
        if (at_.offset >= limit)
            return 0;
        if (!load(h, limit, p, n))
            return -1;
        conversion::result r = cd_.convert(p, n, out_.data(), 1);
        at_.offset += r.used;
        if (r.err == E2BIG)
            break;
        if (r.err == EINVAL && at_.offset + (n - r.used) >= limit)
            return 0;
        if (r.err != 0 && r.err != EINVAL) {
            errno = r.err;
            return -1;
        }
    }
    c.at = at_;
    if (!load(h, limit, p, n))
        return -1;
    conversion::result r = cd_.convert(p, n, out_.data(), 4);
    if (r.wrote != 4) {
        if (r.err == EINVAL)
            return 0;
        errno = r.err ? r.err : EIO;
        return -1;
    }
    c.code = code_at(reinterpret_cast<const unsigned char *>(out_.data()));
    c.length = r.used;
    at_.offset += r.used;
    at_.pass(c.code);
    questions_ += c.code == '?';
    if (c.code == '?')
        after_bad(p, r.used);
    return 1;
}

size_t decoder::pass_bad(const input_history &h) {
    const unsigned char *p;
    size_t n;
    if (!load(h, h.end(), p, n))
        return 0;
    // The replacement fills the room: the decoder stops right after it.
    conversion::result r = cd_.convert(p, n, out_.data(), 4);
    if (r.wrote != 4 || r.used == 0)
        return 0;
    uint32_t code = code_at(reinterpret_cast<const unsigned char *>(out_.data()));
    at_.offset += r.used;
    at_.pass(code);
    questions_ += code == '?';
    if (code == '?')
        after_bad(p, r.used);
    return r.used;
}
