// Fuzzes every module of the build, each loaded as a host loads it.  The
// first input byte chooses the module, the next ones the flags, the output
// room per call and two split points; the rest is the input, copied into an
// allocation of exactly its size so that any read past it is caught.
//
// Every call is checked: the pointers move with their counts, never back and
// never past the buffers; nothing is written past the output room; a result
// and errno agree (success: all input used, errno 0, at most one count per
// byte used; failure: E2BIG, EINVAL or EILSEQ with input left, EINVAL with
// less than one character left).  On every input:
//  1. the input in three pieces, and with the output room stepped per call
//     (flushes included), gives what one call and a flush give;
//  2. the module's twin on the engine's generic loop gives the same;
//  3. _icv_iconvstr gives what the handle path gives for its flags;
// and judges that are not the module itself:
//  4. UTF-8%UCS-4BE and UCS-4BE%UTF-8 against a decoder written here, and
//     the ISO-2022-KR modules against a reading and a writing of the shift
//     states written here (with the KS X 1001 table of the EUC-KR modules);
//  5. the reverse module: its output read back and written again is the
//     same; between a Korean encoding and UCS-4BE or UTF-8, and between
//     UTF-8 and UCS-4BE, the way back gives the input itself, and hex
//     escapes written one way and restored the other give it back too;
//  6. a module between two encodings other than UCS-4BE agrees with its
//     source's module to UCS-4BE followed by UCS-4BE's module to its target.
// Where several byte forms mean one text, the exact round trip is not
// claimed: ISO-2022-KR (redundant shifts and designators); JOHAB's pair of
// fills and the consonants written alone as finals (see has_second_form);
// CP949 C9 FA-FE (five syllables of the user-defined row, also in the
// extension); and UCS-4BE units U+FEFF (dropped by the reader), U+FFFE and
// U+FFFF (refused by it), which UTF-8 carries as characters.  Not judged
// by (3): inputs whose conversion meets a NUL, where a one-shot conversion
// ends.

#include <dlfcn.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace {

struct module_entry {
    const char *from, *to, *path, *generic_path; // generic_path "": no twin
};

const module_entry MODULE_LIST[] = {
#include "fuzz_module_list.inc"
};
constexpr size_t MODULE_COUNT = sizeof MODULE_LIST / sizeof MODULE_LIST[0];

using iconv_fn = size_t (*)(void *, const char **, size_t *, char **, size_t *);

struct module_api {
    void *(*open_attr)(int, void *) = nullptr;
    iconv_fn iconv = nullptr;
    void (*close)(void *) = nullptr;
    size_t (*iconvstr)(const char *, size_t *, char *, size_t *, int) = nullptr;
    int (*iconvctl)(void *, int, void *) = nullptr;
};

template <class T> void bind(void *dl, const char *path, const char *name, T &slot) {
    slot = reinterpret_cast<T>(dlsym(dl, name));
    if (!slot) {
        fprintf(stderr, "%s lacks %s\n", path, name);
        abort();
    }
}

module_api load(const char *path) {
    module_api m;
    void *dl = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
        fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        abort();
    }
    bind(dl, path, "_icv_open_attr", m.open_attr);
    bind(dl, path, "_icv_iconv", m.iconv);
    bind(dl, path, "_icv_close", m.close);
    bind(dl, path, "_icv_iconvstr", m.iconvstr);
    bind(dl, path, "_icv_iconvctl", m.iconvctl);
    return m;
}

bool is(const char *a, const char *b) { return strcmp(a, b) == 0; }
bool is_unicode(const char *enc) { return is(enc, "UCS-4BE") || is(enc, "UTF-8"); }

struct module {
    const module_entry *entry;
    module_api shipped, generic;
    bool has_generic = false;
    size_t ascii_width = 1; // bytes of an ASCII character in the source
    size_t largest = 0;     // bounds what one step of a turn writes
    int reverse = -1;       // TO%FROM
    int to_ucs4 = -1, from_ucs4 = -1; // FROM%UCS-4BE and UCS-4BE%TO, for (6)
    bool exact_round_trip = false;
};

std::vector<module> modules;

int find_module(const char *from, const char *to) {
    for (size_t i = 0; i < MODULE_COUNT; ++i)
        if (is(MODULE_LIST[i].from, from) && is(MODULE_LIST[i].to, to))
            return (int)i;
    return -1;
}

// ---------------------------------------------------------------- calls

constexpr unsigned char CANARY = 0xA5;
constexpr size_t GUARD = 16;

bool is_error(int err) { return err == E2BIG || err == EINVAL || err == EILSEQ; }

// One conversion call with exactly `room` bytes of output room at `out`
// (which has GUARD canary bytes after it), every rule of a call checked.
size_t checked_call(const module_api &m, void *cd, const unsigned char **in, size_t *in_left,
                    unsigned char *out, size_t room, size_t *written, int *err) {
    memset(out + room, CANARY, GUARD);
    const unsigned char *in0 = *in;
    size_t left0 = *in_left;
    char *o = reinterpret_cast<char *>(out);
    size_t o_left = room;
    const char *i = reinterpret_cast<const char *>(in0);
    errno = 12345;
    size_t r = m.iconv(cd, &i, in_left, &o, &o_left);
    *err = errno;
    *in = reinterpret_cast<const unsigned char *>(i);
    FUZZ_CHECK(*in >= in0 && *in_left <= left0 && (size_t)(*in - in0) == left0 - *in_left);
    FUZZ_CHECK(o >= reinterpret_cast<char *>(out) && o_left <= room &&
               (size_t)(o - reinterpret_cast<char *>(out)) == room - o_left);
    for (size_t k = 0; k < GUARD; ++k)
        FUZZ_CHECK(out[room + k] == CANARY);
    *written = room - o_left;
    size_t used = left0 - *in_left;
    if (r == (size_t)-1) {
        FUZZ_CHECK(is_error(*err) && *in_left > 0);
        if (*err == EINVAL)
            FUZZ_CHECK(*in_left < 4); // no character takes more
    } else {
        FUZZ_CHECK(*err == 0 && *in_left == 0 && r <= used);
    }
    return r;
}

// A flush with `room` bytes: 0, or E2BIG with nothing of its failing step
// written.
size_t checked_flush(const module_api &m, void *cd, unsigned char *out, size_t room,
                     size_t *written, int *err) {
    memset(out + room, CANARY, GUARD);
    char *o = reinterpret_cast<char *>(out);
    size_t o_left = room;
    errno = 0;
    size_t r = m.iconv(cd, nullptr, nullptr, &o, &o_left);
    *err = errno;
    FUZZ_CHECK(o >= reinterpret_cast<char *>(out) && o_left <= room &&
               (size_t)(o - reinterpret_cast<char *>(out)) == room - o_left);
    for (size_t k = 0; k < GUARD; ++k)
        FUZZ_CHECK(out[room + k] == CANARY);
    *written = room - o_left;
    FUZZ_CHECK(r == 0 || (r == (size_t)-1 && *err == E2BIG));
    return r;
}

struct outcome {
    std::string output;
    int err = 0;          // of the call that ended the conversion, 0 for none
    size_t stopped = 0;   // input bytes used
    size_t result = 0;    // of a conversion in one call that succeeded
    bool operator==(const outcome &o) const {
        return output == o.output && err == o.err && stopped == o.stopped;
    }
};

std::string text(const unsigned char *p, size_t n) {
    return std::string(reinterpret_cast<const char *>(p), n);
}

// Converts `input` as a streaming caller does: pieces ending at the cuts and
// at the end (an incomplete character carried into the next piece), at most
// `room` output bytes a call (0: plenty, one call a piece), then a flush
// under the same room.  A room too small for the next unit is widened to
// `largest` for that call.
outcome stream(const module_api &m, uint32_t flags, const unsigned char *input, size_t size,
               size_t cut1 = SIZE_MAX, size_t cut2 = SIZE_MAX, size_t room = 0,
               size_t largest = 0) {
    outcome r;
    void *cd = m.open_attr((int)flags, nullptr);
    FUZZ_CHECK(cd != ICV_FAILURE_HANDLE);
    int got = -1;
    FUZZ_CHECK(m.iconvctl(cd, ICVCTL_GET_FLAGS, &got) == 0 && (uint32_t)got == flags);
    size_t plenty = 100 * size + 64;
    std::vector<unsigned char> buf((room ? std::max(room, largest + 8) : plenty) + GUARD);
    cut1 = std::min(cut1, size);
    cut2 = std::min(cut2, size);
    const size_t cuts[3] = {std::min(cut1, cut2), std::max(cut1, cut2), size};
    size_t piece = 0, pos = 0, limit = room ? room : plenty;
    bool single = room == 0 && cuts[0] == size;
    for (int calls = 0;; ++calls) {
        FUZZ_CHECK(calls < 100000);
        const unsigned char *in = input + pos;
        size_t left = cuts[piece] - pos, written, this_limit = limit;
        int err;
        size_t res = checked_call(m, cd, &in, &left, buf.data(), this_limit, &written, &err);
        size_t used = cuts[piece] - pos - left;
        r.output.append(text(buf.data(), written));
        pos += used;
        limit = room ? room : plenty;
        if (res != (size_t)-1) {
            if (single)
                r.result = res;
            if (cuts[piece] == size)
                break;
            ++piece;
            continue;
        }
        if (err == EINVAL && cuts[piece] < size) {
            ++piece; // the incomplete character goes into the next piece
            continue;
        }
        if (err == E2BIG) {
            FUZZ_CHECK(room != 0);
            if (this_limit >= largest)
                FUZZ_CHECK(used > 0 || written > 0);
            if (used == 0 && written == 0)
                limit = largest; // the next unit is larger than the room
            continue;
        }
        r.err = err;
        r.stopped = pos;
        m.close(cd);
        return r;
    }
    // The flush, under the same room: one that fails writes nothing of the
    // step that failed, and the next try goes on from there.
    for (int calls = 0;; ++calls) {
        FUZZ_CHECK(calls < 1000);
        size_t written, this_limit = limit;
        int err;
        size_t res = checked_flush(m, cd, buf.data(), this_limit, &written, &err);
        r.output.append(text(buf.data(), written));
        if (res == 0)
            break;
        FUZZ_CHECK(room != 0 && this_limit < largest + 8);
        limit = written == 0 ? largest + 8 : room;
    }
    // A second flush writes nothing.
    size_t written;
    int err;
    FUZZ_CHECK(checked_flush(m, cd, buf.data(), 0, &written, &err) == 0 && written == 0);
    r.stopped = size;
    m.close(cd);
    return r;
}

// ------------------------------------------------- UTF-8 and UCS-4BE, by hand

std::string ucs4_unit(uint32_t c) {
    std::string u(4, '\0');
    for (int i = 0; i < 4; ++i)
        u[(size_t)i] = (char)(c >> (24 - 8 * i));
    return u;
}

std::string utf8_of(uint32_t c) {
    std::string s;
    if (c < 0x80) {
        s += (char)c;
    } else if (c < 0x800) {
        s += (char)(0xC0 | c >> 6);
        s += (char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += (char)(0xE0 | c >> 12);
        s += (char)(0x80 | (c >> 6 & 0x3F));
        s += (char)(0x80 | (c & 0x3F));
    } else {
        s += (char)(0xF0 | c >> 18);
        s += (char)(0x80 | (c >> 12 & 0x3F));
        s += (char)(0x80 | (c >> 6 & 0x3F));
        s += (char)(0x80 | (c & 0x3F));
    }
    return s;
}

// The escape of `bytes` with `prefix`, each code as the target writes it.
std::string escape(const char *prefix, const unsigned char *bytes, size_t n, bool ucs4) {
    std::string ascii;
    for (size_t i = 0; i < n; ++i) {
        ascii += prefix;
        ascii += "0123456789ABCDEF"[bytes[i] >> 4];
        ascii += "0123456789ABCDEF"[bytes[i] & 15];
    }
    if (!ucs4)
        return ascii;
    std::string u;
    for (char c : ascii)
        u += ucs4_unit((unsigned char)c);
    return u;
}

// What the illegal-input policy makes of `n` bad bytes; false: the call fails.
bool illegal_policy(uint32_t flags, const unsigned char *bytes, size_t n, bool ucs4,
                    std::string &out) {
    if (flags & ICVF_DROP_ILLEGAL)
        return true;
    if (flags & ICVF_SUBST_ILLEGAL)
        out += ucs4 ? ucs4_unit('?') : "?";
    else if (flags & ICVF_HEX_ILLEGAL)
        out += escape("IL--", bytes, n, ucs4);
    else
        return false;
    return true;
}

// The UTF-8 sequence at p (n bytes left), judged by arithmetic: the length
// its first byte announces, and the range of code points its completions
// can reach, which must meet the code points of that length outside the
// surrogates.  Returns the length of the character (*code set), of the
// maximal subpart of an illegal sequence (*code untouched, *bad set), or 0
// when the input ends inside a sequence that may still complete.
size_t model_utf8_sequence(const unsigned char *p, size_t n, uint32_t *code, bool *bad) {
    const uint32_t lowest[5] = {0, 0, 0x80, 0x800, 0x10000};
    const uint32_t highest[5] = {0, 0x7F, 0x7FF, 0xFFFF, 0x10FFFF};
    size_t len = p[0] < 0x80 ? 1 : (p[0] & 0xE0) == 0xC0 ? 2 : (p[0] & 0xF0) == 0xE0 ? 3
                                 : (p[0] & 0xF8) == 0xF0 ? 4 : 0;
    *bad = false;
    if (len == 0) {
        *bad = true;
        return 1;
    }
    auto viable = [&](size_t k) { // the first k bytes begin some character
        if (k > 1 && (p[k - 1] & 0xC0) != 0x80)
            return false;
        uint32_t lo = p[0] & (0xFF >> (len + (len > 1))), hi = lo;
        for (size_t i = 1; i < len; ++i) {
            uint32_t b = i < k ? (p[i] & 0x3Fu) : 0;
            lo = lo << 6 | b;
            hi = hi << 6 | (i < k ? b : 0x3F);
        }
        lo = std::max(lo, lowest[len]);
        hi = std::min(hi, highest[len]);
        if (lo > hi)
            return false;
        return !(lo >= 0xD800 && hi <= 0xDFFF); // not surrogates only
    };
    size_t k = 0;
    while (k < len && k < n && viable(k + 1))
        ++k;
    if (k == len) {
        uint32_t c = p[0] & (0xFF >> (len + (len > 1)));
        for (size_t i = 1; i < len; ++i)
            c = c << 6 | (p[i] & 0x3F);
        *code = c;
        return len;
    }
    if (k == n && k > 0)
        return 0; // cut by the end of the input
    *bad = true;
    return std::max<size_t>(k, 1);
}

// One character of UTF-8 or UCS-4BE input, as model_utf8_sequence reports
// it.  A UCS-4BE unit is illegal if it is 0xFFFE, 0xFFFF, a surrogate or
// above 0x7FFFFFFF.
size_t model_unicode_read(bool utf8, const unsigned char *p, size_t n, uint32_t *code,
                          bool *bad) {
    if (utf8)
        return model_utf8_sequence(p, n, code, bad);
    if (n < 4)
        return 0;
    *code = (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3];
    *bad = *code == 0xFFFE || *code == 0xFFFF || *code > 0x7FFFFFFF ||
           (*code >= 0xD800 && *code <= 0xDFFF);
    return 4;
}

// UTF-8%UCS-4BE and UCS-4BE%UTF-8 on the whole input at once, with a flush;
// flags without the restoring bits.
outcome model_unicode(bool from_utf8, uint32_t flags, const unsigned char *in, size_t n) {
    outcome r;
    size_t pos = 0;
    while (pos < n) {
        uint32_t code = 0;
        bool bad = false;
        size_t len = model_unicode_read(from_utf8, in + pos, n - pos, &code, &bad);
        if (len == 0) {
            r.err = EINVAL;
            r.stopped = pos;
            return r;
        }
        if (bad) {
            if (!illegal_policy(flags, in + pos, len, from_utf8, r.output)) {
                r.err = EILSEQ;
                r.stopped = pos;
                return r;
            }
        } else if (from_utf8) {
            r.output += ucs4_unit(code);
        } else if (code == 0xFEFF) {
            // the byte-order mark: nothing
        } else if (code > 0x10FFFF) {
            r.result += 4; // no UTF-8 form: a non-identical character
            if (flags & ICVF_DROP_NONID)
                ;
            else if (flags & ICVF_HEX_NONID)
                r.output += escape("NI--", in + pos, 4, false);
            else
                r.output += "?";
        } else {
            r.output += utf8_of(code);
        }
        pos += len;
    }
    r.stopped = n;
    return r;
}

// ------------------------------------------------------------- helpers

bool has_unit(const std::string &ucs4, std::initializer_list<uint32_t> codes) {
    for (size_t i = 0; i + 4 <= ucs4.size(); i += 4) {
        uint32_t c = (uint32_t)(unsigned char)ucs4[i] << 24 |
                     (uint32_t)(unsigned char)ucs4[i + 1] << 16 |
                     (uint32_t)(unsigned char)ucs4[i + 2] << 8 | (unsigned char)ucs4[i + 3];
        for (uint32_t k : codes)
            if (c == k)
                return true;
    }
    return false;
}

// UCS-4BE text that would not read back as it was written: the reader drops
// U+FEFF and refuses U+FFFE and U+FFFF.
bool ucs4_unreadable(const std::string &ucs4) { return has_unit(ucs4, {0xFEFF, 0xFFFE, 0xFFFF}); }

// Whether `s` in the encoding `enc` may hold a character that has a second,
// preferred form there (conservatively: as bytes, wherever they stand).
// JOHAB: the pair of fills (also at D9 31) and each consonant alone written
// as a final (0x84 and a trail 0x41-0x5D) that can also be an initial,
// which is its written form; the clusters have the final form only.
// CP949: C9 FA-FE.
bool has_second_form(const std::string &s, const char *enc) {
    static const std::string JOHAB_TRAILS = "\x41\x42\x43\x45\x48\x49\x51\x53\x55\x56\x57"
                                            "\x58\x59\x5A\x5B\x5C\x5D";
    static const std::string CP949_TRAILS = "\xFA\xFB\xFC\xFD\xFE";
    char lead;
    const std::string *trails;
    if (is(enc, "JOHAB"))
        lead = '\x84', trails = &JOHAB_TRAILS;
    else if (is(enc, "CP949"))
        lead = '\xC9', trails = &CP949_TRAILS;
    else
        return false;
    for (size_t i = 0; i + 1 < s.size(); ++i)
        if (s[i] == lead && trails->find(s[i + 1]) != std::string::npos)
            return true;
    return false;
}

// Whether `s` in an encoding with ASCII characters `width` bytes wide holds
// the text of an escape prefix (conservatively, for the multi-byte ones).
bool holds_prefix_text(const std::string &s, size_t width) {
    for (const char *p : {"IL--", "NI--"}) {
        std::string t;
        for (const char *c = p; *c; ++c)
            t += std::string(width - 1, '\0') + *c;
        if (s.find(t) != std::string::npos)
            return true;
    }
    return false;
}

// Whether the output holds a NUL character: a zero unit of UCS-4BE, a zero
// byte elsewhere (no multi-byte form of these encodings has one).
bool holds_nul(const std::string &out, const char *enc) {
    if (is(enc, "UCS-4BE"))
        return has_unit(out, {0});
    return out.find('\0') != std::string::npos;
}

// One illegal sequence in each source encoding, of whole bytes and in any
// shift state.
std::string illegal_sequence(const char *enc) {
    if (is(enc, "UCS-4BE"))
        return std::string("\x80\0\0\0", 4);
    if (is(enc, "EUC-KR"))
        return "\xFF\xFF";
    return "\xFF";
}

outcome stream_text(const module_api &m, uint32_t flags, const std::string &s) {
    return stream(m, flags, reinterpret_cast<const unsigned char *>(s.data()), s.size());
}

// ------------------------------------------------------ ISO-2022-KR, by hand

// The shift states, designators and controls of ISO-2022-KR, judged by a
// reading and a writing written here; the KS X 1001 table is taken from the
// EUC-KR modules, one character at a time.
int euckr_reader = -1, euckr_writer = -1; // EUC-KR%UCS-4BE, UCS-4BE%EUC-KR

// The UCS-4 value of the EUC-KR pair b0 b1; false if it has none.
bool euckr_pair_code(unsigned char b0, unsigned char b1, uint32_t *code) {
    const unsigned char pair[2] = {b0, b1};
    outcome o = stream(modules[(size_t)euckr_reader].shipped, 0, pair, 2);
    if (o.err || o.output.size() != 4)
        return false;
    *code = 0;
    for (unsigned char c : o.output)
        *code = *code << 8 | c;
    return true;
}

// The EUC-KR form of a code (one byte, or a pair); empty if it has none.
std::string euckr_form(uint32_t code) {
    std::string unit = ucs4_unit(code);
    outcome o = stream_text(modules[(size_t)euckr_writer].shipped, 0, unit);
    return o.err || o.result ? std::string() : o.output;
}

// ISO-2022-KR%UCS-4BE or ISO-2022-KR%UTF-8, flags without the restoring bits.
outcome model_iso2022kr_read(bool to_ucs4, uint32_t flags, const unsigned char *in, size_t n) {
    static const unsigned char DESIGNATOR[4] = {0x1B, '$', ')', 'C'};
    auto gl = [](unsigned char b) { return b >= 0x21 && b <= 0x7E; };
    outcome r;
    bool shifted = false;
    size_t pos = 0;
    while (pos < n) {
        unsigned char b = in[pos];
        size_t len = 1;
        bool bad = false, cut = false, has_code = false;
        uint32_t code = 0;
        if (b == 0x1B) {
            while (len < 4 && pos + len < n && in[pos + len] == DESIGNATOR[len])
                ++len;
            cut = len < 4 && pos + len == n;
            bad = len < 4;
        } else if (b == 0x0E || b == 0x0F) {
            shifted = b == 0x0E;
        } else if (!shifted) {
            bad = b >= 0x80;
            has_code = !bad, code = b;
        } else if (!gl(b)) {
            bad = true;
        } else if (pos + 1 == n) {
            cut = true;
        } else if (!gl(in[pos + 1])) {
            bad = true;
        } else {
            len = 2;
            has_code = euckr_pair_code(b | 0x80, in[pos + 1] | 0x80, &code);
            bad = !has_code;
        }
        if (cut) {
            r.err = EINVAL;
            r.stopped = pos;
            return r;
        }
        if (bad) {
            if (!illegal_policy(flags, in + pos, len, to_ucs4, r.output)) {
                r.err = EILSEQ;
                r.stopped = pos;
                return r;
            }
        } else if (has_code) {
            r.output += to_ucs4 ? ucs4_unit(code) : utf8_of(code);
        }
        pos += len;
    }
    r.stopped = n;
    return r;
}

// UCS-4BE%ISO-2022-KR or UTF-8%ISO-2022-KR, flags without the restoring
// bits: the designator once before the first SO, SO before KS X 1001, SI
// before anything ASCII and at the end.
outcome model_iso2022kr_write(bool from_utf8, uint32_t flags, const unsigned char *in,
                              size_t n) {
    outcome r;
    bool shifted = false, designated = false;
    auto ascii = [&](const std::string &text) {
        for (char c : text) {
            if (shifted)
                r.output += '\x0F';
            shifted = false;
            r.output += c;
        }
    };
    size_t pos = 0;
    while (pos < n) {
        uint32_t code = 0;
        bool bad = false;
        size_t len = model_unicode_read(from_utf8, in + pos, n - pos, &code, &bad);
        if (len == 0) {
            r.err = EINVAL;
            r.stopped = pos;
            return r;
        }
        if (bad) {
            std::string replacement;
            if (!illegal_policy(flags, in + pos, len, false, replacement)) {
                r.err = EILSEQ;
                r.stopped = pos;
                return r;
            }
            ascii(replacement);
        } else if (!(code == 0xFEFF && !from_utf8)) {
            // The controls that shift and designate have no form as text.
            std::string form = code == 0x0E || code == 0x0F || code == 0x1B ? std::string()
                                                                             : euckr_form(code);
            if (form.size() == 1) {
                ascii(form);
            } else if (form.size() == 2) {
                if (!designated)
                    r.output += "\x1B$)C";
                if (!shifted)
                    r.output += '\x0E';
                designated = shifted = true;
                r.output += (char)(form[0] & 0x7F);
                r.output += (char)(form[1] & 0x7F);
            } else {
                r.result += len;
                if (flags & ICVF_DROP_NONID)
                    ;
                else if (flags & ICVF_HEX_NONID)
                    ascii(escape("NI--", in + pos, len, false));
                else
                    ascii("?");
            }
        }
        pos += len;
    }
    if (shifted)
        r.output += '\x0F'; // the flush
    r.stopped = n;
    return r;
}

// ----------------------------------------------------------- the checks

// (3) _icv_iconvstr with its two flags against the handle path.
void check_iconvstr(const module &mod, uint32_t str_flags, const unsigned char *input,
                    size_t size, size_t small_room) {
    const module_api &m = mod.shipped;
    uint32_t handle_flags = str_flags & ICVF_SUBST_ILLEGAL;
    // The handle path: one call, then a flush; a truncated last character
    // counts as illegal input.
    outcome expected;
    bool result_known = true;
    {
        void *cd = m.open_attr((int)handle_flags, nullptr);
        size_t room = 100 * size + 64, used_room = 0, written;
        std::vector<unsigned char> buf(room + GUARD);
        const unsigned char *in = input;
        size_t left = size;
        int err;
        size_t r = checked_call(m, cd, &in, &left, buf.data(), room, &written, &err);
        used_room += written;
        // A conversion that reads a NUL ends in front of it: judged only
        // where the handle path met none.
        if (holds_nul(text(buf.data(), used_room), mod.entry->to)) {
            m.close(cd);
            return;
        }
        expected.err = r == (size_t)-1 ? err : 0;
        expected.result = r;
        expected.stopped = size - left;
        if (expected.err == EINVAL && (handle_flags & ICVF_SUBST_ILLEGAL)) {
            // The truncated character becomes the replacement, and the
            // input is used up.
            std::string bad = illegal_sequence(mod.entry->from);
            const unsigned char *b = reinterpret_cast<const unsigned char *>(bad.data());
            size_t bad_left = bad.size();
            FUZZ_CHECK(checked_call(m, cd, &b, &bad_left, buf.data() + used_room,
                                    room - used_room, &written, &err) == 0);
            used_room += written;
            expected.err = 0;
            expected.stopped = size;
            result_known = false; // the count of the failed call is not reported
        }
        FUZZ_CHECK(checked_flush(m, cd, buf.data() + used_room, room - used_room, &written,
                                 &err) == 0);
        used_room += written;
        m.close(cd);
        expected.output = text(buf.data(), used_room);
    }
    for (size_t room : {expected.output.size() + 8, small_room}) {
        std::vector<char> out(room + GUARD, (char)CANARY);
        size_t in_left = size, out_left = room;
        errno = 0;
        size_t r = m.iconvstr(reinterpret_cast<const char *>(input), &in_left, out.data(),
                              &out_left, (int)str_flags);
        int err = errno;
        for (size_t k = 0; k < GUARD; ++k)
            FUZZ_CHECK((unsigned char)out[room + k] == CANARY);
        FUZZ_CHECK(in_left <= size && out_left <= room);
        std::string got(out.data(), room - out_left);
        bool complete = got == expected.output && size - in_left == expected.stopped &&
                        (expected.err ? r == (size_t)-1 && err == expected.err
                                      : r != (size_t)-1 && (!result_known || r == expected.result));
        // A call that fills the room with input left fails with E2BIG, even
        // when what is left writes nothing: only more room is sure to give
        // the whole.
        if (room > expected.output.size()) {
            FUZZ_CHECK(complete);
        } else {
            // What was written is the start of the whole.
            FUZZ_CHECK(complete || (r == (size_t)-1 && (err == E2BIG || err == expected.err) &&
                                    expected.output.compare(0, got.size(), got) == 0));
        }
    }
}

// (5) and (6) with the reverse module and the modules through UCS-4BE.
void check_other_modules(const module &mod, uint32_t flags, const unsigned char *input,
                         size_t size, const outcome &whole, const outcome &plain) {
    const char *from = mod.entry->from, *to = mod.entry->to;
    const module_api &m = mod.shipped;
    std::string in = text(input, size);
    bool to_ucs4 = is(to, "UCS-4BE");

    if (mod.reverse >= 0 && plain.err == 0 && !(to_ucs4 && ucs4_unreadable(plain.output))) {
        const module &back = modules[(size_t)mod.reverse];
        // Written, read back and written again: the same.
        outcome read_back = stream_text(back.shipped, 0, plain.output);
        FUZZ_CHECK(read_back.err == 0 && read_back.result == 0);
        // (A code with a second form, such as CP949's C9 FA for U+F759, is
        // written again in the other form.)
        bool unreadable = is(from, "UCS-4BE") && ucs4_unreadable(read_back.output);
        if (!unreadable && !has_second_form(plain.output, to)) {
            outcome again = stream_text(m, 0, read_back.output);
            FUZZ_CHECK(again.err == 0 && again.output == plain.output);
        }
        // The way back gives the input itself.
        if (mod.exact_round_trip && plain.result == 0 && !has_second_form(in, from) &&
            !(is(from, "UCS-4BE") && ucs4_unreadable(in)))
            FUZZ_CHECK(read_back.output == in);
    }

    // Hex escapes written one way and restored the other.
    if (mod.reverse >= 0 && mod.exact_round_trip && !has_second_form(in, from) &&
        !holds_prefix_text(in, mod.ascii_width) && !(is(from, "UCS-4BE") && ucs4_unreadable(in))) {
        outcome escaped = stream(m, ICVF_HEX_ILLEGAL | ICVF_HEX_NONID, input, size);
        if (escaped.err == 0 && !(to_ucs4 && ucs4_unreadable(escaped.output))) {
            outcome restored = stream_text(modules[(size_t)mod.reverse].shipped,
                                           ICVF_UNHEX_ILLEGAL | ICVF_UNHEX_NONID, escaped.output);
            FUZZ_CHECK(restored.err == 0 && restored.output == in);
        }
    }

    // Through UCS-4BE: the source's module to UCS-4BE, then UCS-4BE's to the
    // target, under the illegal-input flags (whose replacements are the
    // same text either way) and dropping.
    if (mod.to_ucs4 >= 0 && mod.from_ucs4 >= 0) {
        uint32_t f = flags & (ICVF_DROP_ILLEGAL | ICVF_SUBST_ILLEGAL | ICVF_HEX_ILLEGAL |
                              ICVF_DROP_NONID);
        outcome direct = f == flags ? whole : stream(m, f, input, size);
        outcome first = stream(modules[(size_t)mod.to_ucs4].shipped, f, input, size);
        FUZZ_CHECK(first.err == direct.err && first.stopped == direct.stopped);
        if (first.err == 0 && !ucs4_unreadable(first.output)) {
            outcome second = stream_text(modules[(size_t)mod.from_ucs4].shipped, f, first.output);
            FUZZ_CHECK(second.err == 0 && second.output == direct.output);
            FUZZ_CHECK((second.result == 0) == (direct.result == 0));
        }
    }
}

uint32_t flags_of(unsigned selector) {
    const uint32_t bits[8] = {ICVF_DROP_ILLEGAL, ICVF_SUBST_ILLEGAL, ICVF_HEX_ILLEGAL,
                              ICVF_UNHEX_ILLEGAL, ICVF_DROP_NONID,   ICVF_HEX_NONID,
                              ICVF_UNHEX_NONID,   ICVF_SKIP_NUL};
    uint32_t flags = 0;
    for (unsigned i = 0; i < 8; ++i)
        if (selector & (1u << i))
            flags |= bits[i];
    return flags;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    for (size_t i = 0; i < MODULE_COUNT; ++i) {
        const module_entry &e = MODULE_LIST[i];
        module mod;
        mod.entry = &e;
        mod.shipped = load(e.path);
        if (*e.generic_path) {
            mod.generic = load(e.generic_path);
            mod.has_generic = true;
        }
        mod.ascii_width = is(e.from, "UCS-4BE") ? 4 : 1;
        size_t target_width = is(e.to, "UCS-4BE") ? 4 : 1;
        // A hex escape of a four-byte sequence, after the byte that leaves a
        // shifted state.
        mod.largest = 24 * target_width + 1;
        mod.reverse = find_module(e.to, e.from);
        if (!is(e.from, "UCS-4BE") && !is(e.to, "UCS-4BE")) {
            mod.to_ucs4 = find_module(e.from, "UCS-4BE");
            mod.from_ucs4 = find_module("UCS-4BE", e.to);
        }
        mod.exact_round_trip = is_unicode(e.to) && !is(e.from, "ISO-2022-KR");
        modules.push_back(mod);
    }
    euckr_reader = find_module("EUC-KR", "UCS-4BE");
    euckr_writer = find_module("UCS-4BE", "EUC-KR");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_input f{data, size};
    const module &mod = modules[f.take(0) % MODULE_COUNT];
    uint32_t flags = flags_of(f.take(0));
    size_t room = 1 + f.take(0) % 64;
    size_t cut1 = f.take(0) | f.take(0) << 8;
    size_t cut2 = f.take(0) | f.take(0) << 8;
    unsigned char *input = static_cast<unsigned char *>(malloc(f.size ? f.size : 1));
    memcpy(input, f.data, f.size);
    size_t n = f.size;
    cut1 = n ? cut1 % (n + 1) : 0;
    cut2 = n ? cut2 % (n + 1) : 0;
    const module_api &m = mod.shipped;

    // (1) and (2): buffer ends on either side change nothing.
    outcome whole = stream(m, flags, input, n);
    FUZZ_CHECK(stream(m, flags, input, n, cut1, cut2) == whole);
    FUZZ_CHECK(stream(m, flags, input, n, cut1, cut1, room, mod.largest) == whole);
    FUZZ_CHECK(stream(m, flags, input, n, cut2, n, room, mod.largest) == whole);
    if (mod.has_generic) {
        outcome generic = stream(mod.generic, flags, input, n);
        FUZZ_CHECK(generic == whole && generic.result == whole.result);
        FUZZ_CHECK(stream(mod.generic, flags, input, n, cut1, cut2, room, mod.largest) == whole);
    }

    // (3)
    check_iconvstr(mod, flags & (ICVF_SKIP_NUL | ICVF_SUBST_ILLEGAL), input, n, room);

    // (4)
    const char *from = mod.entry->from, *to = mod.entry->to;
    if (!(flags & (ICVF_UNHEX_ILLEGAL | ICVF_UNHEX_NONID))) {
        outcome model;
        bool judged = true;
        if ((is(from, "UTF-8") && is(to, "UCS-4BE")) || (is(from, "UCS-4BE") && is(to, "UTF-8")))
            model = model_unicode(is(from, "UTF-8"), flags, input, n);
        else if (is(from, "ISO-2022-KR") && is_unicode(to) && euckr_reader >= 0)
            model = model_iso2022kr_read(is(to, "UCS-4BE"), flags, input, n);
        else if (is(to, "ISO-2022-KR") && is_unicode(from) && euckr_writer >= 0)
            model = model_iso2022kr_write(is(from, "UTF-8"), flags, input, n);
        else
            judged = false;
        if (judged) {
            FUZZ_CHECK(model == whole);
            if (whole.err == 0)
                FUZZ_CHECK(model.result == whole.result);
        }
    }

    // (5) and (6)
    outcome plain = (flags & ~ICVF_SKIP_NUL) == 0 ? whole : stream(m, 0, input, n);
    check_other_modules(mod, flags, input, n, whole, plain);

    free(input);
    return 0;
}
