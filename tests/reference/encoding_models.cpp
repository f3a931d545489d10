#include "encoding_models.h"

#include <errno.h>
#include <string.h>

#include <algorithm>
#include <initializer_list>

// The flag bits as the interface documents them.
namespace {

constexpr uint32_t SUBST_ILLEGAL = 0x0002, DROP_ILLEGAL = 0x0100, HEX_ILLEGAL = 0x0200,
                   DROP_NONID = 0x0800, HEX_NONID = 0x1000;

bool is(const char *a, const char *b) { return strcmp(a, b) == 0; }

std::string ucs4_unit(uint32_t c) {
    std::string u(4, '\0');
    for (int i = 0; i < 4; ++i)
        u[(size_t)i] = (char)(c >> (24 - 8 * i));
    return u;
}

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

// ------------------------------------------------------------------ UTF-8

// The UTF-8 sequence at p (n bytes left), judged by arithmetic: the length
// its first byte announces, and the range of code points its completions
// can reach, which must meet the code points of that length outside the
// surrogates: a character, the maximal subpart of an illegal sequence, or
// the input ending inside a sequence that may still complete.
class utf8_reader : public ref::reader_model {
public:
    ref::read_step read(const unsigned char *p, size_t n) override {
        const uint32_t lowest[5] = {0, 0, 0x80, 0x800, 0x10000};
        const uint32_t highest[5] = {0, 0x7F, 0x7FF, 0xFFFF, 0x10FFFF};
        size_t len = p[0] < 0x80 ? 1 : (p[0] & 0xE0) == 0xC0 ? 2 : (p[0] & 0xF0) == 0xE0 ? 3
                                     : (p[0] & 0xF8) == 0xF0 ? 4 : 0;
        ref::read_step s;
        if (len == 0)
            return s; // illegal, one byte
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
            s.what = ref::read_step::character;
            s.code = c;
            s.len = len;
        } else if (k == n && k > 0) {
            s.what = ref::read_step::incomplete;
            s.len = 0;
        } else {
            s.len = std::max<size_t>(k, 1);
        }
        return s;
    }
};

class utf8_writer : public ref::writer_model {
public:
    bool write(uint32_t c, std::string &s) override {
        if (c > 0x10FFFF)
            return false;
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
        return true;
    }
};

// ---------------------------------------------------------------- UCS-4BE

// A unit is illegal if it is 0xFFFE, 0xFFFF, a surrogate or above
// 0x7FFFFFFF; the byte-order mark U+FEFF is dropped wherever it stands.
class ucs4_reader : public ref::reader_model {
public:
    ref::read_step read(const unsigned char *p, size_t n) override {
        ref::read_step s;
        if (n < 4) {
            s.what = ref::read_step::incomplete;
            s.len = 0;
            return s;
        }
        uint32_t code = (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3];
        s.len = 4;
        if (code == 0xFFFE || code == 0xFFFF || code > 0x7FFFFFFF ||
            (code >= 0xD800 && code <= 0xDFFF))
            s.what = ref::read_step::illegal;
        else if (code == 0xFEFF)
            s.what = ref::read_step::nothing;
        else
            s.what = ref::read_step::character, s.code = code;
        return s;
    }
};

class ucs4_writer : public ref::writer_model {
public:
    bool write(uint32_t c, std::string &s) override {
        s += ucs4_unit(c);
        return true;
    }
};

// ------------------------------------------------------------------ ASCII

class ascii_reader : public ref::reader_model {
public:
    ref::read_step read(const unsigned char *p, size_t) override {
        ref::read_step s;
        if (p[0] <= 0x7F)
            s.what = ref::read_step::character, s.code = p[0];
        return s;
    }
};

class ascii_writer : public ref::writer_model {
public:
    bool write(uint32_t c, std::string &s) override {
        if (c > 0x7F)
            return false;
        s += (char)c;
        return true;
    }
};

// ------------------------------------------------------ UTF-16 and UTF-32

// Units of `width` bytes, in one order or, for the forms without one in
// their names, in that of a leading mark (its bytes FF FE: least
// significant first), least significant first without one; written
// least significant first after a mark.
struct unit_form {
    size_t width;
    enum { lsb_first, msb_first, by_mark } order;
};

uint32_t unit_value(const unsigned char *p, size_t width, bool msb_first) {
    uint32_t v = 0;
    for (size_t i = 0; i < width; ++i)
        v = v << 8 | p[msb_first ? i : width - 1 - i];
    return v;
}

class unit_reader : public ref::reader_model {
public:
    explicit unit_reader(unit_form f) : f_(f), msb_first_(f.order == unit_form::msb_first) {}

    ref::read_step read(const unsigned char *p, size_t n) override {
        ref::read_step s;
        const size_t w = f_.width;
        if (n < w) {
            s.what = ref::read_step::incomplete, s.len = 0;
            return s;
        }
        if (f_.order == unit_form::by_mark && !settled_) {
            settled_ = true;
            bool ff_fe = p[0] == 0xFF && p[1] == 0xFE && (w == 2 || (p[2] == 0 && p[3] == 0));
            bool fe_ff = p[w - 2] == 0xFE && p[w - 1] == 0xFF && (w == 2 || (p[0] == 0 && p[1] == 0));
            if (ff_fe || fe_ff) {
                msb_first_ = fe_ff;
                s.what = ref::read_step::nothing, s.len = w;
                return s;
            }
        }
        uint32_t u = unit_value(p, w, msb_first_);
        s.len = w;
        if (w == 4) {
            if (u < 0x110000 && (u < 0xD800 || u > 0xDFFF))
                s.what = ref::read_step::character, s.code = u;
            return s;
        }
        if (u < 0xD800 || u > 0xDFFF) {
            s.what = ref::read_step::character, s.code = u;
        } else if (u < 0xDC00) { // leads a pair
            if (n < 4) {
                s.what = ref::read_step::incomplete, s.len = 0;
            } else {
                uint32_t v = unit_value(p + 2, 2, msb_first_);
                if (v >= 0xDC00 && v <= 0xDFFF)
                    s.what = ref::read_step::character, s.len = 4,
                    s.code = ((u & 0x3FF) << 10 | (v & 0x3FF)) + 0x10000;
            }
        }
        return s;
    }

private:
    unit_form f_;
    bool msb_first_;
    bool settled_ = false;
};

class unit_writer : public ref::writer_model {
public:
    explicit unit_writer(unit_form f) : f_(f) {}

    bool write(uint32_t c, std::string &s) override {
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        if (f_.order == unit_form::by_mark && !marked_) {
            marked_ = true;
            put(0xFEFF, s);
        }
        if (f_.width == 2 && c > 0xFFFF) {
            put(0xD800 | (c - 0x10000) >> 10, s);
            put(0xDC00 | (c & 0x3FF), s);
        } else {
            put(c, s);
        }
        return true;
    }

private:
    void put(uint32_t u, std::string &s) const {
        for (size_t i = 0; i < f_.width; ++i) {
            size_t shift = f_.order == unit_form::msb_first ? 8 * (f_.width - 1 - i) : 8 * i;
            s += (char)(u >> shift);
        }
    }
    unit_form f_;
    bool marked_ = false;
};

const struct {
    const char *name;
    unit_form form;
} UNIT_FORMS[] = {
    {"UTF-16LE", {2, unit_form::lsb_first}}, {"UTF-16BE", {2, unit_form::msb_first}},
    {"UTF-32LE", {4, unit_form::lsb_first}}, {"UTF-32BE", {4, unit_form::msb_first}},
    {"UTF-16", {2, unit_form::by_mark}},     {"UTF-32", {4, unit_form::by_mark}},
};

const unit_form *unit_form_of(const char *encoding) {
    for (const auto &f : UNIT_FORMS)
        if (is(f.name, encoding))
            return &f.form;
    return nullptr;
}

// The encodings that keep a U+FEFF first in a text of another as a
// character: UTF-8 and the UTF-16 and UTF-32 forms.
bool keeps_signatures(const char *encoding) {
    return is(encoding, "UTF-8") || unit_form_of(encoding) != nullptr;
}

// Whether FROM -> TO drops a U+FEFF first in the text: UTF-8's into any
// other encoding, as CPython's utf-8-sig reads it; the UTF-16 and UTF-32
// forms' into the encodings that keep none.
bool drops_signature(const char *from, const char *to) {
    if (is(from, to) || !keeps_signatures(from))
        return false;
    return is(from, "UTF-8") || !keeps_signatures(to);
}

// ------------------------------------------------------------ ISO-2022-KR

// The shift states, designators and controls of ISO-2022-KR; the KS X 1001
// table is EUC-KR's, asked of its modules one character at a time.
const unsigned char DESIGNATOR[4] = {0x1B, '$', ')', 'C'};
constexpr unsigned char SO = 0x0E, SI = 0x0F;

class iso2022kr_reader : public ref::reader_model {
public:
    explicit iso2022kr_reader(const ref::convert_fn &convert) : convert_(convert) {}

    ref::read_step read(const unsigned char *in, size_t n) override {
        auto gl = [](unsigned char b) { return b >= 0x21 && b <= 0x7E; };
        ref::read_step s;
        unsigned char b = in[0];
        if (b == 0x1B) {
            size_t len = 1;
            while (len < 4 && len < n && in[len] == DESIGNATOR[len])
                ++len;
            if (len < 4 && len == n)
                s.what = ref::read_step::incomplete, s.len = 0;
            else if (len < 4)
                s.len = len;
            else
                s.what = ref::read_step::nothing, s.len = 4;
        } else if (b == SO || b == SI) {
            shifted_ = b == SO;
            s.what = ref::read_step::nothing;
        } else if (!shifted_) {
            if (b < 0x80)
                s.what = ref::read_step::character, s.code = b;
        } else if (!gl(b)) {
            // illegal, one byte
        } else if (n == 1) {
            s.what = ref::read_step::incomplete, s.len = 0;
        } else if (gl(in[1])) {
            s.len = 2;
            std::string pair = {(char)(b | 0x80), (char)(in[1] | 0x80)}, out;
            if (convert_("EUC-KR", ref::UCS4, pair, out) && out.size() == 4) {
                s.what = ref::read_step::character;
                for (unsigned char c : out)
                    s.code = s.code << 8 | c;
            }
        }
        return s;
    }

private:
    const ref::convert_fn &convert_;
    bool shifted_ = false;
};

// The designator once before the first SO, SO before KS X 1001, SI before
// anything ASCII and at the end.
class iso2022kr_writer : public ref::writer_model {
public:
    explicit iso2022kr_writer(const ref::convert_fn &convert) : convert_(convert) {}

    bool write(uint32_t code, std::string &out) override {
        // The controls that shift and designate have no form as text.
        if (code == SO || code == SI || code == 0x1B)
            return false;
        std::string form;
        if (!convert_(ref::UCS4, "EUC-KR", ucs4_unit(code), form))
            return false;
        if (form.size() == 1) {
            if (shifted_)
                out += (char)SI;
            shifted_ = false;
            out += form;
            return true;
        }
        if (form.size() != 2)
            return false;
        if (!designated_)
            out.append(reinterpret_cast<const char *>(DESIGNATOR), 4);
        if (!shifted_)
            out += (char)SO;
        designated_ = shifted_ = true;
        out += (char)(form[0] & 0x7F);
        out += (char)(form[1] & 0x7F);
        return true;
    }
    void finish(std::string &out) override {
        if (shifted_)
            out += (char)SI;
        shifted_ = false;
    }

private:
    const ref::convert_fn &convert_;
    bool shifted_ = false, designated_ = false;
};

// ------------------------------------------------------------------ forms

// JOHAB: the pair of fills (also at D9 31) and each consonant alone written
// as a final (0x84 and a trail 0x41-0x5D) that can also be an initial,
// which is its written form; the clusters have the final form only.
// CP949: C9 FA-FE, five syllables of the user-defined row also in the
// extension.
bool lead_and_trail(const std::string &s, char lead, const std::string &trails) {
    for (size_t i = 0; i + 1 < s.size(); ++i)
        if (s[i] == lead && trails.find(s[i + 1]) != std::string::npos)
            return true;
    return false;
}
bool johab_second_form(const std::string &s) {
    return lead_and_trail(s, '\x84', "\x41\x42\x43\x45\x48\x49\x51\x53\x55\x56\x57"
                                     "\x58\x59\x5A\x5B\x5C\x5D");
}
bool cp949_second_form(const std::string &s) { return lead_and_trail(s, '\xC9', "\xFA\xFB\xFC\xFD\xFE"); }

// The reader drops U+FEFF and refuses U+FFFE and U+FFFF.
bool ucs4_unreadable(const std::string &s) { return has_unit(s, {0xFEFF, 0xFFFE, 0xFFFF}); }

// The escape of `bytes` with `prefix`, as ASCII.
std::string escape(const char *prefix, const unsigned char *bytes, size_t n) {
    std::string ascii;
    for (size_t i = 0; i < n; ++i) {
        ascii += prefix;
        ascii += "0123456789ABCDEF"[bytes[i] >> 4];
        ascii += "0123456789ABCDEF"[bytes[i] & 15];
    }
    return ascii;
}

} // namespace

namespace ref {

std::unique_ptr<reader_model> reader_of(const char *encoding, const convert_fn &convert) {
    if (is(encoding, "UTF-8"))
        return std::make_unique<utf8_reader>();
    if (is(encoding, UCS4))
        return std::make_unique<ucs4_reader>();
    if (is(encoding, "ISO-2022-KR"))
        return std::make_unique<iso2022kr_reader>(convert);
    if (is(encoding, "ASCII"))
        return std::make_unique<ascii_reader>();
    if (const unit_form *f = unit_form_of(encoding))
        return std::make_unique<unit_reader>(*f);
    return nullptr;
}

std::unique_ptr<writer_model> writer_of(const char *encoding, const convert_fn &convert) {
    if (is(encoding, "UTF-8"))
        return std::make_unique<utf8_writer>();
    if (is(encoding, UCS4))
        return std::make_unique<ucs4_writer>();
    if (is(encoding, "ISO-2022-KR"))
        return std::make_unique<iso2022kr_writer>(convert);
    if (is(encoding, "ASCII"))
        return std::make_unique<ascii_writer>();
    if (const unit_form *f = unit_form_of(encoding))
        return std::make_unique<unit_writer>(*f);
    return nullptr;
}

bool model_pair(const char *from, const char *to, uint32_t flags, const unsigned char *in,
                size_t n, const convert_fn &convert, outcome &r) {
    std::unique_ptr<reader_model> reader = reader_of(from, convert);
    std::unique_ptr<writer_model> writer = writer_of(to, convert);
    if (!reader || !writer)
        return false;
    r = outcome{};
    // Replacements and escapes are ASCII text in the target.
    auto ascii = [&](const std::string &text) {
        for (char c : text)
            writer->write((unsigned char)c, r.output);
    };
    bool signature = drops_signature(from, to);
    for (size_t pos = 0; pos < n;) {
        read_step s = reader->read(in + pos, n - pos);
        if (signature && s.what == read_step::character && s.code == 0xFEFF)
            s.what = read_step::nothing;
        if (s.what != read_step::incomplete)
            signature = false;
        switch (s.what) {
        case read_step::incomplete:
            r.err = EINVAL;
            r.stopped = pos;
            return true;
        case read_step::illegal:
            if (flags & DROP_ILLEGAL)
                break;
            if (flags & SUBST_ILLEGAL) {
                ascii("?");
            } else if (flags & HEX_ILLEGAL) {
                ascii(escape("IL--", in + pos, s.len));
            } else {
                r.err = EILSEQ;
                r.stopped = pos;
                return true;
            }
            break;
        case read_step::nothing:
            break;
        case read_step::character:
            if (writer->write(s.code, r.output))
                break;
            r.result += s.len;
            if (flags & DROP_NONID)
                break;
            ascii((flags & HEX_NONID) ? escape("NI--", in + pos, s.len) : "?");
            break;
        }
        pos += s.len;
    }
    writer->finish(r.output);
    r.stopped = n;
    return true;
}

bool starts_with_feff(const char *encoding, const std::string &text) {
    static const convert_fn none = [](const char *, const char *, const std::string &,
                                      std::string &) { return false; };
    std::unique_ptr<reader_model> reader = reader_of(encoding, none);
    if (!reader || text.empty())
        return false;
    read_step s = reader->read(reinterpret_cast<const unsigned char *>(text.data()), text.size());
    return s.what == read_step::character && s.code == 0xFEFF;
}

const encoding_facts &facts_of(const char *encoding) {
    static const encoding_facts none;
    static const encoding_facts utf8 = {true, false, nullptr, nullptr, "\xFF"};
    static const encoding_facts ucs4 = {true, false, nullptr, ucs4_unreadable,
                                        std::string("\x80\0\0\0", 4)};
    static const encoding_facts iso2022kr = {false, true, nullptr, nullptr, "\xFF"};
    static const encoding_facts euckr = {false, false, nullptr, nullptr, "\xFF\xFF"};
    static const encoding_facts cp949 = {false, false, cp949_second_form, nullptr, "\xFF"};
    static const encoding_facts johab = {false, false, johab_second_form, nullptr, "\xFF"};
    static const encoding_facts ascii = {false, false, nullptr, nullptr, "\xFF"};
    // A lone low surrogate, or no code point, in either order.
    static const encoding_facts utf16 = {true, false, nullptr, nullptr, "\xDC\xDC"};
    static const encoding_facts utf32 = {true, false, nullptr, nullptr, "\xFF\xFF\xFF\xFF"};
    // Read in the order of a mark, written in one.
    static const encoding_facts utf16_marked = {true, true, nullptr, nullptr, "\xDC\xDC"};
    static const encoding_facts utf32_marked = {true, true, nullptr, nullptr, "\xFF\xFF\xFF\xFF"};
    if (const unit_form *f = unit_form_of(encoding)) {
        if (f->order == unit_form::by_mark)
            return f->width == 2 ? utf16_marked : utf32_marked;
        return f->width == 2 ? utf16 : utf32;
    }
    if (is(encoding, "ASCII"))
        return ascii;
    if (is(encoding, "UTF-8"))
        return utf8;
    if (is(encoding, UCS4))
        return ucs4;
    if (is(encoding, "ISO-2022-KR"))
        return iso2022kr;
    if (is(encoding, "EUC-KR"))
        return euckr;
    if (is(encoding, "CP949"))
        return cp949;
    if (is(encoding, "JOHAB"))
        return johab;
    return none;
}

} // namespace ref
