// Fuzzes libicv over the build's modules: every pair of the registry's
// encodings that icv_open accepts, those with a module of their own and
// those chained through UCS-4BE.  The input starts with a header:
//   byte 0      the pair: source row b % N of the registry, target row
//               b / N % N (N rows)
//   byte 1      conversion flags, one bit for each of FLAG_BITS
//   byte 2      bit 0: "//IGNORE" on the target; bit 1: with it, the flags
//               of byte 1 are added through icv_set_flags (without it they
//               always are); bit 2: ICVF_SKIP_NUL too; bit 3: illegal input
//               is skipped a byte at a time and the conversion goes on;
//               bits 6-7: the text is repeated 1, 3, 6 or 12 times (to pass
//               the chain's buffers and windows)
//   bytes 3-6   output room of successive calls (0: ample)
//   bytes 7-12  three split points of the input, 16 bits each
// and the rest is the text.  Checked on every input:
//  1. each call moves the pointers forward, by as much as the counts went
//     down, never past the buffers, and writes nothing past the room; each
//     call gets its input in an allocation of exactly its size;
//  2. split and room invariance: the text in pieces and with stepped rooms,
//     then a flush with stepped rooms, gives what one call with ample room
//     and a flush give (output, error, where the input pointer stops, the
//     bytes skipped); a call with ample room never stops for E2BIG, nor
//     one with some hundred bytes of room without progress;
//  3. a failure stops at a character boundary: the text up to the stop,
//     converted alone, gives the same output without error (or, where the
//     last character needs a look at the next byte, stops before it), and
//     calling again from the stop fails alike without moving;
//  4. dropping the byte where an E2BIG stopped gives what the text without
//     that byte gives (check_drop says where a chain may differ);
//  5. a judge that is not the conversion under test: two conversions with
//     modules of their own, through a Unicode encoding other than UCS-4BE
//     (or through UCS-4BE when one end is a Unicode encoding), give the
//     same output and stop, where that is exact.

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "encoding_models.h"
#include "icv.h"
#include "registry.h"

#define CHAIN_CHECK(cond)                                                              \
    do {                                                                               \
        if (!(cond)) {                                                                 \
            fprintf(stderr, "%s:%d: check failed: %s\n  %s\n", __FILE__, __LINE__, #cond, \
                    context);                                                          \
            abort();                                                                   \
        }                                                                              \
    } while (0)

namespace {


const unsigned FLAG_BITS[] = {ICVF_DROP_ILLEGAL, ICVF_SUBST_ILLEGAL, ICVF_HEX_ILLEGAL,
                              ICVF_UNHEX_ILLEGAL, ICVF_DROP_NONID,  ICVF_HEX_NONID,
                              ICVF_UNHEX_NONID,  ICVF_TRANSLIT};

constexpr unsigned UNHEX = ICVF_UNHEX_ILLEGAL | ICVF_UNHEX_NONID;
constexpr size_t HEADER = 13;
constexpr size_t CANARY = 16;
constexpr size_t EXACT_ROOM = 4096;
// A call with this much room always makes progress: the largest unit is a
// hex escape of a few bytes written as UCS-4 codes (24 bytes per byte).
constexpr size_t PROGRESS_ROOM = 512;
// The most a character's hex escape with a shift on either side takes.
constexpr size_t SHIFTED_UNIT = 64;

char context[256]; // the case under test, for messages

struct setup {
    const char *from, *to;
    bool ignore, add_flags, skip;
    unsigned flags;
    size_t rooms[4]; // 0: ample
    size_t ends[4];  // where the pieces end; the last is the text's size
};

struct result {
    std::string out;       // everything written, the flush included
    size_t before_flush = 0;
    int err = 0;           // the error that stopped the conversion, if any
    size_t pos = 0;        // where the input pointer rests then
    std::vector<size_t> skipped; // bytes skipped after EILSEQ
    size_t dropped = SIZE_MAX;   // the byte dropped after E2BIG
    // Not compared: whether a piece ended inside a character, and the
    // output when the first piece was used up.
    bool carried = false;
    size_t first_piece_out = SIZE_MAX;
    bool operator==(const result &o) const {
        return out == o.out && before_flush == o.before_flush && err == o.err && pos == o.pos &&
               skipped == o.skipped && dropped == o.dropped;
    }
};

void print(const char *what, const result &r) {
    fprintf(stderr, "  %s: err %d, pos %zu, skipped", what, r.err, r.pos);
    for (size_t p : r.skipped)
        fprintf(stderr, " %zu", p);
    if (r.dropped != SIZE_MAX)
        fprintf(stderr, ", dropped %zu", r.dropped);
    fprintf(stderr, ", %zu bytes before the flush:", r.before_flush);
    for (unsigned char c : r.out)
        fprintf(stderr, " %02x", c);
    fprintf(stderr, "\n");
}

// Aborts with both results when they differ.
void check_same(const result &got, const result &expected, const char *what) {
    if (got == expected)
        return;
    fprintf(stderr, "%s differs\n", what);
    print("got", got);
    print("expected", expected);
    CHAIN_CHECK(got == expected);
}

// Keeps every module loaded for the whole run: the library closes its
// modules with its conversions, and coverage counters must not go away
// with them.
void keep_modules(const char *dir) {
    DIR *d = opendir(dir);
    CHAIN_CHECK(d != nullptr);
    while (struct dirent *e = readdir(d)) {
        size_t n = strlen(e->d_name);
        if (n > 3 && strcmp(e->d_name + n - 3, ".so") == 0) {
            std::string path = std::string(dir) + "/" + e->d_name;
            CHAIN_CHECK(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) != nullptr);
        }
    }
    closedir(d);
}

const char *module_dir() {
    const char *env = getenv("ICV_MODULE_PATH");
    return env && *env ? env : ICV_FUZZ_MODULE_DIR;
}

// Opens FROM -> TO with the suffix and flags of S, or with exactly FLAGS
// when S is null.  Null when icv_open refuses the pair.
icv_t open_conv(const char *to, const char *from, const setup *s, unsigned flags) {
    std::string target = std::string(to) + (s && s->ignore ? "//IGNORE" : "");
    icv_t cd = icv_open(target.c_str(), from);
    if (cd == (icv_t)-1)
        return nullptr;
    if (s == nullptr || !s->ignore || s->add_flags) {
        unsigned have = 0;
        CHAIN_CHECK(icv_get_flags(cd, &have) == 0);
        CHAIN_CHECK(icv_set_flags(cd, s ? have | flags : flags) == 0);
    }
    return cd;
}

// One call on a copy of in[0..left) with ROOM bytes of room; checks how the
// pointers moved and appends the output.  *used and *wrote say how far.
size_t call(icv_t cd, const unsigned char *in, size_t left, size_t room, std::string &out,
            size_t *used, size_t *wrote, int *err) {
    unsigned char *piece = static_cast<unsigned char *>(malloc(left ? left : 1));
    if (left)
        memcpy(piece, in, left);
    // Small rooms get an allocation of exactly their size; large ones share
    // one buffer, which keeps the sanitizer's quarantine small.
    static std::vector<unsigned char> large;
    bool exact = room <= EXACT_ROOM;
    if (!exact && large.size() < room + CANARY)
        large.resize(room + CANARY);
    unsigned char *buf =
        exact ? static_cast<unsigned char *>(malloc(room + CANARY)) : large.data();
    memset(buf + room, 0xA5, CANARY);
    char *ip = reinterpret_cast<char *>(piece), *op = reinterpret_cast<char *>(buf);
    size_t il = left, ol = room;
    errno = 0;
    size_t r = in ? icv(cd, &ip, &il, &op, &ol) : icv(cd, nullptr, nullptr, &op, &ol);
    *err = errno;
    if (in) {
        uintptr_t a = (uintptr_t)ip, b = (uintptr_t)piece;
        CHAIN_CHECK(a >= b && il <= left && a - b == left - il);
    }
    uintptr_t a = (uintptr_t)op, b = (uintptr_t)buf;
    CHAIN_CHECK(a >= b && ol <= room && a - b == room - ol);
    for (size_t i = 0; i < CANARY; ++i)
        CHAIN_CHECK(buf[room + i] == 0xA5);
    CHAIN_CHECK(r != (size_t)-1 || *err != 0);
    *used = in ? left - il : 0;
    *wrote = room - ol;
    out.append(reinterpret_cast<char *>(buf), *wrote);
    if (exact)
        free(buf);
    free(piece);
    return r;
}

// Picks the room of the next call: the step's, widened while a call makes
// no progress for want of room.
struct room_steps {
    const size_t *rooms; // null: always ample
    size_t ample, k = 0, widened = 0;
    size_t next() const {
        size_t r = rooms && rooms[k % 4] ? rooms[k % 4] : ample;
        return std::max(r, widened);
    }
    // After E2BIG: false when a call with enough room made no progress.
    bool after_e2big(size_t room, bool progress) {
        if (progress) {
            widened = 0;
            ++k;
            return true;
        }
        if (room >= PROGRESS_ROOM)
            return false;
        widened = std::min(room * 2, PROGRESS_ROOM);
        return true;
    }
};

// Room for everything a conversion of SIZE bytes writes: at most a hex
// escape in UCS-4 codes for each byte.
size_t ample_room(size_t size) { return 32 * size + 1024; }

// After a failure: calling again from the stop fails alike, without moving.
void check_resubmit(icv_t cd, const unsigned char *text, size_t size, const result &stop) {
    std::string out;
    size_t used, wrote;
    int err;
    CHAIN_CHECK(call(cd, text + stop.pos, size - stop.pos, ample_room(size), out, &used, &wrote,
                     &err) == (size_t)-1);
    CHAIN_CHECK(err == stop.err && used == 0 && wrote == 0);
}

// How a program drives the conversion: where the pieces of input end (null:
// one piece), the room of each call (null: ample), whether a failure is met
// again before giving up, whether illegal input is skipped a byte at a
// time, as a program that goes on past it does, and whether the byte where
// the first E2BIG stopped is dropped, as by a program that changes its mind
// about the rest of the input (a chain then holds codes for bytes that do
// not come again).
struct driving {
    const size_t *ends = nullptr, *rooms = nullptr;
    bool resubmit = false, skip = false, drop = false;
};

// Converts text[0..size) as D says, then flushes.
result convert(icv_t cd, const unsigned char *text, size_t size, const driving &d) {
    result r;
    room_steps steps{d.rooms, ample_room(size)};
    const size_t *ends = d.ends;
    const size_t whole[1] = {size};
    if (ends == nullptr)
        ends = whole;
    size_t pos = 0, e = 0;
    for (;;) {
        size_t end = ends[e], room = steps.next(), used, wrote;
        int err;
        size_t res = call(cd, text + pos, end - pos, room, r.out, &used, &wrote, &err);
        pos += used;
        if (res != (size_t)-1) {
            CHAIN_CHECK(pos == end);
            if (e == 0)
                r.first_piece_out = r.out.size();
            if (end == size)
                break;
            ++e;
            continue;
        }
        if (err == E2BIG) {
            CHAIN_CHECK(room < steps.ample);
            CHAIN_CHECK(steps.after_e2big(room, used || wrote));
            if (d.drop && r.dropped == SIZE_MAX && pos < end)
                r.dropped = pos++;
            continue;
        }
        if (err == EINVAL && end != size) {
            ++e; // the piece ends inside a character: carry it over
            r.carried = true;
            r.first_piece_out = SIZE_MAX;
            continue;
        }
        CHAIN_CHECK(err == EILSEQ || err == EINVAL);
        r.err = err;
        r.pos = pos;
        if (d.resubmit)
            check_resubmit(cd, text, size, r);
        if (err == EINVAL || !d.skip)
            break;
        r.skipped.push_back(pos++);
        r.err = 0;
    }
    if (r.err == 0)
        r.pos = size;
    r.before_flush = r.out.size();
    steps.widened = 0;
    for (;;) {
        size_t room = steps.next(), used, wrote;
        int err;
        if (call(cd, nullptr, 0, room, r.out, &used, &wrote, &err) != (size_t)-1)
            break;
        CHAIN_CHECK(err == E2BIG && room < steps.ample);
        CHAIN_CHECK(steps.after_e2big(room, wrote > 0));
    }
    return r;
}

bool is_unicode(const char *name) { return ref::facts_of(name).every_character; }

// A Unicode encoding of the registry other than UCS-4BE, or null.
const char *other_unicode() {
    for (const icv_registry_row &row : ICV_REGISTRY)
        if (is_unicode(row.name) && strcmp(row.name, ref::UCS4) != 0)
            return row.name;
    return nullptr;
}

// Two conversions with modules of their own, through MID; the first stage
// without the escape-restoring flags, as a chain's first module has them.
// Exact where both ways agree on what stands between the stages: escapes
// of unrepresentable characters spell the intermediate's bytes, and a
// direct module restores escapes only from its input, not from what its
// own illegal-input policy wrote.
bool judge(const setup &s, unsigned flags, bool chained, const unsigned char *text, size_t size,
           result &expected) {
    if (flags & ICVF_HEX_NONID)
        return false;
    if (!chained && (flags & UNHEX))
        return false;
    const char *mid = is_unicode(s.from) || is_unicode(s.to) ? ref::UCS4 : other_unicode();
    if (!mid || strcmp(s.from, mid) == 0 || strcmp(s.to, mid) == 0 ||
        (is_unicode(s.from) && is_unicode(s.to)))
        return false; // between the Unicode encodings, which keep what UCS-4BE does not
    icv_t first = open_conv(mid, s.from, nullptr, flags & ~UNHEX);
    icv_t second = open_conv(s.to, mid, nullptr, flags);
    CHAIN_CHECK(first != nullptr && second != nullptr);
    CHAIN_CHECK(icv_module_handle(first) != nullptr && icv_module_handle(second) != nullptr);
    driving d;
    d.skip = s.skip;
    result r1 = convert(first, text, size, d);
    if (ref::unreadable(mid, r1.out)) { // U+FEFF, U+FFFE or U+FFFF, which UCS-4BE reads by its own rule
        icv_close(first);
        icv_close(second);
        return false;
    }
    const unsigned char *between = reinterpret_cast<const unsigned char *>(r1.out.data());
    result r2 = convert(second, between, r1.out.size(), driving{});
    icv_close(first);
    icv_close(second);
    CHAIN_CHECK(r2.err == 0); // what a module writes, the next reads
    expected = r2;
    expected.err = r1.err;
    expected.pos = r1.pos;
    expected.skipped = r1.skipped;
    return true;
}

// Stepped rooms, and the byte where the first E2BIG stopped dropped: the
// text without that byte, converted in two pieces split there, gives the
// same, unless the first piece ends inside a character without the byte,
// or escapes are restored (codes held for an escape when the E2BIG came
// were written as text or kept, as the dropped byte said).  A chain may
// have written some of the codes of the character at the stop (the others
// would come with the same bytes again): they stay.  A chain's first
// module has read past the stop and keeps the state of what it read there,
// which only an encoding with shift states has (several forms of a text):
// not checked for one.
void check_drop(const setup &s, unsigned flags, bool chained, const unsigned char *text,
                size_t size, const result &whole) {
    icv_t cd = open_conv(s.to, s.from, &s, s.flags);
    driving d;
    d.rooms = s.rooms;
    d.skip = s.skip;
    d.drop = true;
    result got = convert(cd, text, size, d);
    icv_close(cd);
    if (got.dropped == SIZE_MAX) {
        check_same(got, whole, "room steps");
        return;
    }
    if ((chained && ref::facts_of(s.from).several_forms) || (flags & UNHEX))
        return;
    const size_t at = got.dropped;
    std::string rest(reinterpret_cast<const char *>(text), at);
    rest.append(reinterpret_cast<const char *>(text) + at + 1, size - at - 1);
    const size_t ends[2] = {at, rest.size()};
    cd = open_conv(s.to, s.from, &s, s.flags);
    d = driving{};
    d.ends = ends;
    d.skip = s.skip;
    result expected = convert(cd, reinterpret_cast<const unsigned char *>(rest.data()),
                              rest.size(), d);
    icv_close(cd);
    if (expected.carried || (expected.err == EINVAL && expected.pos < at))
        return;
    // Positions back in the text's terms, and the codes that stay.
    expected.dropped = at;
    if (expected.pos >= at)
        ++expected.pos;
    for (size_t &p : expected.skipped)
        if (p >= at)
            ++p;
    if (chained) {
        // Only right at the stop may the output differ: by codes of the
        // character there written before the E2BIG, and shifts around them.
        const size_t cut = std::min(expected.first_piece_out, expected.before_flush);
        const std::string &a = got.out, &b = expected.out;
        size_t tail = 0;
        while (tail < a.size() && tail < b.size() && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
            ++tail;
        bool near = a.size() >= cut && b.size() >= cut && a.compare(0, cut, b, 0, cut) == 0 &&
                    a.size() - std::min(a.size(), tail + cut) <= SHIFTED_UNIT &&
                    b.size() - std::min(b.size(), tail + cut) <= SHIFTED_UNIT &&
                    a.size() - got.before_flush == b.size() - expected.before_flush;
        if (near) {
            expected.out = got.out;
            expected.before_flush = got.before_flush;
        }
    }
    check_same(got, expected, "dropping a byte after E2BIG");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    const char *dir = module_dir();
    CHAIN_CHECK(icv_set_module_dir(dir) == 0);
    keep_modules(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < HEADER)
        return 0;
    setup s;
    s.from = ICV_REGISTRY[data[0] % ICV_REGISTRY_SIZE].name;
    s.to = ICV_REGISTRY[data[0] / ICV_REGISTRY_SIZE % ICV_REGISTRY_SIZE].name;
    s.flags = 0;
    for (unsigned i = 0; i < 8; ++i)
        if (data[1] & (1u << i))
            s.flags |= FLAG_BITS[i];
    s.ignore = data[2] & 1;
    s.add_flags = data[2] & 2;
    s.skip = data[2] & 8;
    if (data[2] & 4)
        s.flags |= ICVF_SKIP_NUL;
    const size_t repeats[] = {1, 3, 6, 12};
    size_t reps = repeats[data[2] >> 6];
    for (int i = 0; i < 4; ++i)
        s.rooms[i] = data[3 + i];

    std::string text;
    for (size_t i = 0; i < reps; ++i)
        text.append(reinterpret_cast<const char *>(data + HEADER), size - HEADER);
    const unsigned char *t = reinterpret_cast<const unsigned char *>(text.data());
    size_t n = text.size();
    for (int i = 0; i < 3; ++i)
        s.ends[i] = (data[7 + 2 * i] | data[8 + 2 * i] << 8) % (n + 1);
    std::sort(s.ends, s.ends + 3);
    s.ends[3] = n;

    icv_t cd = open_conv(s.to, s.from, &s, s.flags);
    if (cd == nullptr) {
        // Only a pair without a module of either way through UCS-4BE.
        CHAIN_CHECK(strcmp(s.from, ref::UCS4) == 0 && strcmp(s.to, ref::UCS4) == 0);
        return 0;
    }
    bool chained = icv_module_handle(cd) == nullptr;
    unsigned flags = 0;
    CHAIN_CHECK(icv_get_flags(cd, &flags) == 0);
    snprintf(context, sizeof context, "%s -> %s%s (%s), flags 0x%x, rooms %zu %zu %zu %zu, "
             "ends %zu %zu %zu %zu", s.from, s.to, s.ignore ? "//IGNORE" : "",
             chained ? "chained" : "direct", flags, s.rooms[0], s.rooms[1], s.rooms[2],
             s.rooms[3], s.ends[0], s.ends[1], s.ends[2], s.ends[3]);

    driving d;
    d.resubmit = true;
    d.skip = s.skip;
    result whole = convert(cd, t, n, d);
    icv_close(cd);

    const size_t *ends_choices[] = {s.ends, nullptr, s.ends};
    const size_t *room_choices[] = {nullptr, s.rooms, s.rooms};
    for (int i = 0; i < 3; ++i) {
        cd = open_conv(s.to, s.from, &s, s.flags);
        CHAIN_CHECK(cd != nullptr);
        driving stepped = d;
        stepped.ends = ends_choices[i];
        stepped.rooms = room_choices[i];
        check_same(convert(cd, t, n, stepped), whole,
                   "split or room steps");
        icv_close(cd);
    }

    if (whole.err) {
        cd = open_conv(s.to, s.from, &s, s.flags);
        driving alone;
        alone.skip = s.skip;
        result prefix = convert(cd, t, whole.pos, alone);
        icv_close(cd);
        if (prefix.err == EINVAL) {
            // A reader may look at the byte after a character to tell
            // whether it is one: without that byte the end is undecided.
            CHAIN_CHECK(prefix.pos < whole.pos &&
                        whole.out.compare(0, prefix.before_flush, prefix.out, 0,
                                          prefix.before_flush) == 0);
        } else {
            // Codes held for an escape that the failing character broke
            // come out before the failure, and only with the flush here.
            result expected = whole;
            expected.err = 0;
            expected.before_flush = std::min(prefix.before_flush, whole.before_flush);
            check_same(prefix, expected, "the text up to the stop");
        }
    }

    check_drop(s, flags, chained, t, n, whole);

    result expected;
    if (judge(s, flags, chained, t, n, expected)) {
        expected.before_flush = whole.before_flush; // differs by design
        check_same(whole, expected, "through two modules");
    }
    return 0;
}
