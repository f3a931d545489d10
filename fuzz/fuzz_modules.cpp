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
//  4. every module whose source and target have models
//     (tests/reference/encoding_models.h: UTF-8, UCS-4BE, ISO-2022-KR,
//     ASCII, the UTF-16 and UTF-32 forms)
//     against the source's reader and the target's writer composed;
//  5. the reverse module: its output read back and written again is the
//     same; where the target has every character and the source one form
//     per text, the way back gives the input itself, and hex escapes
//     written one way and restored the other give it back too;
//  6. a module between two encodings other than UCS-4BE agrees with its
//     source's module to UCS-4BE followed by UCS-4BE's module to its target.
// Where several byte forms mean one text (the facts of encoding_models.h:
// ISO-2022-KR's redundant shifts and designators, JOHAB's and CP949's
// characters with a second form, UCS-4BE units its reader drops or
// refuses), the exact round trip is not claimed, nor (5) and (6) where a
// U+FEFF first in the input or the output is a signature one way only.  Sizes of code units come
// from the registry.  Not judged by (3): inputs whose conversion meets a
// NUL, where a one-shot conversion ends.

#include <dlfcn.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "encoding_models.h"
#include "fuzz_support.h"
#include "registry.h"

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

// The bytes of an encoding's code unit, from its row of the registry.
size_t unit_of(const char *encoding) {
    const icv_registry_row *row = icv_registry_find(encoding);
    return row ? row->unit : 1;
}

// What its writer may put before a character's own bytes at most: a shift,
// a designator, a byte-order mark (its longest character less one unit).
size_t lead_in_of(const char *encoding) {
    const icv_registry_row *row = icv_registry_find(encoding);
    return row && row->longest > row->unit ? row->longest - row->unit : 0;
}

struct module {
    const module_entry *entry;
    module_api shipped, generic;
    bool has_generic = false;
    size_t ascii_width = 1; // bytes of an ASCII character in the source
    size_t target_width = 1;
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

using ref::outcome;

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

// ------------------------------------------------------------- helpers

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

// Whether the output holds a NUL character: a unit of zero bytes (no
// multi-byte form of these encodings has one).
bool holds_nul(const std::string &out, size_t width) {
    for (size_t i = 0; i + width <= out.size(); i += width)
        if (out.compare(i, width, std::string(width, '\0')) == 0)
            return true;
    return false;
}

outcome stream_text(const module_api &m, uint32_t flags, const std::string &s) {
    return stream(m, flags, reinterpret_cast<const unsigned char *>(s.data()), s.size());
}

// A module's conversion for the models that build on another encoding's
// table: in one call and a flush, flags 0, every character identical.
bool convert_by_module(const char *from, const char *to, const std::string &in, std::string &out) {
    int i = find_module(from, to);
    if (i < 0)
        return false;
    outcome o = stream_text(modules[(size_t)i].shipped, 0, in);
    out = o.output;
    return o.err == 0 && o.result == 0;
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
        if (holds_nul(text(buf.data(), used_room), mod.target_width)) {
            m.close(cd);
            return;
        }
        expected.err = r == (size_t)-1 ? err : 0;
        expected.result = r;
        expected.stopped = size - left;
        const std::string &bad = ref::facts_of(mod.entry->from).illegal;
        if (expected.err == EINVAL && (handle_flags & ICVF_SUBST_ILLEGAL) && bad.empty()) {
            m.close(cd);
            return; // no illegal sequence of the source is known to end it with
        }
        if (expected.err == EINVAL && (handle_flags & ICVF_SUBST_ILLEGAL)) {
            // The truncated character becomes the replacement, and the
            // input is used up.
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
    // A U+FEFF first is a signature one way and a character the other.
    if (ref::starts_with_feff(from, in) || (plain.err == 0 && ref::starts_with_feff(to, plain.output)))
        return;
    if (mod.reverse >= 0 && plain.err == 0 && !ref::unreadable(to, plain.output)) {
        const module &back = modules[(size_t)mod.reverse];
        // Written, read back and written again: the same.
        outcome read_back = stream_text(back.shipped, 0, plain.output);
        FUZZ_CHECK(read_back.err == 0 && read_back.result == 0);
        // (A code with a second form, such as CP949's C9 FA for U+F759, is
        // written again in the other form.)
        if (!ref::unreadable(from, read_back.output) && !ref::has_second_form(to, plain.output)) {
            outcome again = stream_text(m, 0, read_back.output);
            FUZZ_CHECK(again.err == 0 && again.output == plain.output);
        }
        // The way back gives the input itself.
        if (mod.exact_round_trip && plain.result == 0 && !ref::has_second_form(from, in) &&
            !ref::unreadable(from, in))
            FUZZ_CHECK(read_back.output == in);
    }

    // Hex escapes written one way and restored the other.
    if (mod.reverse >= 0 && mod.exact_round_trip && !ref::has_second_form(from, in) &&
        !holds_prefix_text(in, mod.ascii_width) && !ref::unreadable(from, in)) {
        outcome escaped = stream(m, ICVF_HEX_ILLEGAL | ICVF_HEX_NONID, input, size);
        if (escaped.err == 0 && !ref::unreadable(to, escaped.output)) {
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
        if (first.err == 0 && !ref::unreadable(ref::UCS4, first.output)) {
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
        mod.ascii_width = unit_of(e.from);
        mod.target_width = unit_of(e.to);
        // A hex escape of a four-byte sequence, after what the writer may
        // put first (the byte that leaves a shifted state, the mark that
        // opens UTF-16 and UTF-32).
        mod.largest = 24 * mod.target_width + 1 + lead_in_of(e.to);
        mod.reverse = find_module(e.to, e.from);
        if (!is(e.from, ref::UCS4) && !is(e.to, ref::UCS4)) {
            mod.to_ucs4 = find_module(e.from, ref::UCS4);
            mod.from_ucs4 = find_module(ref::UCS4, e.to);
        }
        mod.exact_round_trip =
            ref::facts_of(e.to).every_character && !ref::facts_of(e.from).several_forms;
        modules.push_back(mod);
    }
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
        if (ref::model_pair(from, to, flags, input, n, convert_by_module, model)) {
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
