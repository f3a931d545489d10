// This project's modules side by side with the C library's iconv, ICU and
// encoding_rs, on the work users meet: every pair the registry names and the
// build made, at every CPU level this machine has, on whole texts; and for
// EUC-KR → UCS-4BE also texts walked in small calls with the handle kept
// open, damaged input, short strings converted one by one, and opening
// handles.  Every contender's output is checked against the C library's
// before anything is timed.  Repetitions are interleaved in one process (the
// contenders of a row take turns, in an order rotated every round, each run
// once untimed before it is timed), and the
// ratios come from the same rounds.
//
// usage: bench_convert CORPUS_DIR [--quick] [--mib N] [--reps N] [--only TEXT]
//                      [--level NAME]... [--also NAME=MODULE_DIR]...
//                      [--library NAME=BUILD_DIR]...
//   --quick   a smoke run: small texts, one round
//   --mib     MiB of EUC-KR text each row starts from (default 1)
//   --only    run only the rows whose label ("mixed prose, JOHAB → UTF-8")
//             contains TEXT
//   --level   measure the modules at this ICV_CPU_LEVEL only (repeatable;
//             by default at every level, each one this CPU lacks named as
//             skipped)
//   --also    add the modules of another build (say, of an older commit)
//   --library add the libicv of a build (BUILD_DIR/lib/libicv.so, with the
//             modules of BUILD_DIR/lib/iconv), on the rows of whole texts

#include <dirent.h>
#include <errno.h>
#include <gnu/libc-version.h>
#include <sched.h>
#include <sys/stat.h>
#include <unicode/uvernum.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "converters.h"
#include "cpu_level.h"
#include "encoding_rs.h"
#include "measure.h"
#include "registry.h"
#include "widen_kernels.h"

namespace {

enum class work { whole, walk, damaged, short_strings, open_convert_close, open_close };

// The texts of the table of pairs: EUC-KR files of the corpus folder
// (bench/gen_corpora.py), cut to the run's size and turned into the row's
// source encoding by the C library.  A pair whose encodings cannot hold a
// text (ASCII and Hangul) leaves that text out.
struct text_kind {
    const char *file, *title;
};
const text_kind TEXTS[] = {
    {"mixed", "mixed prose"},
    {"hangul", "Hangul only"},
    {"asciiheavy", "ASCII-heavy (logs, markup, code)"},
    {"ascii", "ASCII only"},
    {"cpython", "CPython's euc_kr.txt, repeated"},
    {"gettext", "the system's Korean translations, repeated"},
};

// The rows beyond the table of pairs, all of one pair.
const char DETAIL_FROM[] = "EUC-KR", DETAIL_TO[] = "UCS-4BE";
struct detail {
    const char *title;
    const char *file;
    work how;
    size_t step = 0; // bytes per call when walking
};
const detail DETAILS[] = {
    {"mixed prose walked in 4 KiB calls", "mixed", work::walk, 4096},
    {"mixed prose walked in 64 B calls", "mixed", work::walk, 64},
    {"damaged prose, 3 bad sequences per KiB", "damaged", work::damaged},
    {"short strings of 20-200 bytes, one call each", "mixed", work::short_strings},
    {"short strings, open + convert + close each", "mixed", work::open_convert_close},
    {"open + close", nullptr, work::open_close},
};

struct row {
    std::string title, from, to;
    const char *file; // null: no text
    work how;
    size_t step;
};

std::string label(const row &r) { return r.title + ", " + r.from + " → " + r.to; }

// Every pair of the registry, each text, then the details; rows of one
// source encoding follow each other, so that its texts are made once.
std::vector<row> plan_rows() {
    std::vector<row> rows;
    for (const icv_registry_row &from : ICV_REGISTRY) {
        for (const icv_registry_row &to : ICV_REGISTRY)
            for (const text_kind &t : TEXTS)
                rows.push_back({t.title, from.name, to.name, t.file, work::whole, 0});
        if (strcmp(from.name, DETAIL_FROM) == 0)
            for (const detail &d : DETAILS)
                rows.push_back({d.title, DETAIL_FROM, DETAIL_TO, d.file, d.how, d.step});
    }
    return rows;
}

// What a contender stands for in the summary; `also` is the module of
// another build (--also, --library), which the summary sets against the C
// library too.
enum class role { level, also, libc, icu, rs, bound, other };

struct contender {
    std::string name;
    role what;
    int level = -1; // of a module at a CPU level
    // Runs the work once; with `collect`, appends the output there.
    std::function<void(std::string *collect)> run;
    // Turns the output into what must equal the reference (the C library's).
    std::function<std::string(const std::string &)> normalise = nullptr;
    // How its output compares with the C library's, when not byte for byte:
    // SAME_TEXT or OTHER_TEXT, the marks of the summary's cells.
    const char *note = "";
};

struct options {
    std::string corpus_dir;
    int reps = 5;
    double mib = 1;
    int strings = 100000, opens = 20000;
    std::string only;
    unsigned levels = ~0u; // of CPU_LEVEL_NAMES
    std::vector<std::pair<std::string, std::string>> also;      // name, module folder
    std::vector<std::pair<std::string, std::string>> libraries; // name, build folder
};
options OPT;

// Used inside the timed work as well, so a conversion that breaks in a later round stops the run
// instead of adding a sample for work that was not done.
[[noreturn]] void fail(const std::string &what) {
    fprintf(stderr, "%s\n", what.c_str());
    exit(1);
}

bool read_file(const std::string &path, std::string *text) {
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    // Replaces what was in text. When the file does not open, text is left untouched, which main
    // relies on: its cached string stays empty and still counts as not loaded.
    text->assign(std::istreambuf_iterator<char>(f), {});
    return true;
}

// The text in another encoding, through the C library; nothing when it
// cannot hold the text.
std::optional<std::string> recode(const std::string &text, const char *from, const char *to) {
    if (strcmp(from, to) == 0)
        return text;
    if (!libc_converter::converts(from, to))
        return std::nullopt;
    libc_converter c(from, to);
    std::string out(text.size() * 4 + 64, '\0');
    const char *in = text.data();
    size_t left = text.size(), room = out.size();
    char *o = out.data();
    if (!c.convert(in, left, o, room) || left != 0)
        return std::nullopt;
    c.finish(o, room);
    out.resize(out.size() - room);
    return out;
}

// Whether a character begins at text[i] of EUC-KR: an even count of high
// bytes since the last ASCII byte before it.
bool euckr_boundary(const std::string &text, size_t i) {
    size_t j = i;
    while (j > 0 && (unsigned char)text[j - 1] >= 0x80)
        --j;
    return (i - j) % 2 == 0;
}

// The first `size` bytes of EUC-KR text, or one fewer so as not to cut a
// character.
std::string euckr_prefix(const std::string &text, size_t size) {
    size = std::min(size, text.size());
    return text.substr(0, euckr_boundary(text, size) ? size : size - 1);
}

// --- the kinds of work -------------------------------------------------------

struct whole_text {
    const std::string &text;
    std::vector<char> &out;
    void operator()(converter &c, std::string *collect) const {
        const char *in = text.data();
        size_t left = text.size(), room = out.size();
        char *o = out.data();
        if (!c.convert(in, left, o, room) || left != 0)
            fail("a conversion of a whole text failed");
        // Part of the timed work and of the compared output: a converter may hold back characters
        // or a shift until it is told that the text has ended.
        c.finish(o, room);
        if (collect)
            collect->append(out.data(), (size_t)(o - out.data()));
    }
};

// The text fed in calls of `step` bytes, output room for one call's worth,
// as a streaming caller does; bytes a call leaves (a character cut by the
// step) begin the next call.
struct walked_text {
    const std::string &text;
    size_t step;
    std::vector<char> &buf;
    void operator()(converter &c, std::string *collect) const {
        size_t pos = 0, n = text.size();
        while (pos < n) {
            size_t chunk = std::min(step, n - pos), left = chunk, room = buf.size();
            const char *in = text.data() + pos;
            char *o = buf.data();
            // Taking nothing from the last chunk means the text ends in a cut character; without
            // this test the loop would offer the same bytes forever.
            if (!c.convert(in, left, o, room) || (left == chunk && pos + chunk == n))
                fail("a walked conversion failed");
            // Moves on by what was taken, not by the step. If a 4096-byte chunk ends on the first
            // byte of a two-byte character and the converter leaves it, left is 1, pos grows by
            // 4095 and the next chunk starts with that byte.
            pos += chunk - left;
            if (collect)
                collect->append(buf.data(), (size_t)(o - buf.data()));
        }
        char *o = buf.data();
        size_t room = buf.size();
        c.finish(o, room);
        if (collect)
            collect->append(buf.data(), (size_t)(o - buf.data()));
    }
};

struct text_piece {
    size_t offset, length;
};

// Strings of 20-200 bytes cut from EUC-KR text at character boundaries.
std::vector<text_piece> cut_strings(const std::string &text, int count) {
    std::mt19937 rng(20261221);
    std::vector<text_piece> pieces;
    size_t pos = 0;
    while ((int)pieces.size() < count) {
        size_t len = 20 + rng() % 181;
        if (pos + len + 1 > text.size())
            pos = 0;
        size_t end = pos + len;
        if (!euckr_boundary(text, end))
            ++end;
        pieces.push_back({pos, end - pos});
        pos = end;
    }
    return pieces;
}

// A hex-escaped output with its escapes taken out: "IL--" and two hex
// digits, as UCS-4BE codes.  The corpora contain no such text of their own.
std::string strip_hex_escapes(const std::string &ucs4be) {
    auto code = [&](size_t i) {
        return (uint32_t)(unsigned char)ucs4be[4 * i] << 24 |
               (uint32_t)(unsigned char)ucs4be[4 * i + 1] << 16 |
               (uint32_t)(unsigned char)ucs4be[4 * i + 2] << 8 | (unsigned char)ucs4be[4 * i + 3];
    };
    // Lower-case digits do not count, so an escape written with them would stay in the output and
    // show up as a mismatch.
    auto hex = [](uint32_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    std::string out;
    size_t n = ucs4be.size() / 4;
    for (size_t i = 0; i < n;) {
        // The length test comes first so that the code() calls after it do not read past the end;
        // an escape needs six whole codes.
        if (i + 6 <= n && code(i) == 'I' && code(i + 1) == 'L' && code(i + 2) == '-' &&
            code(i + 3) == '-' && hex(code(i + 4)) && hex(code(i + 5))) {
            i += 6;
            continue;
        }
        out.append(ucs4be, 4 * i, 4);
        ++i;
    }
    return out;
}

// The same characters in other bytes (a byte-order mark, shift sequences).
const char SAME_TEXT[] = "*";
// Other characters: a peer's table differs in a few (ICU's EUC-KR lacks the
// euro and registered signs); timed all the same, as the work is the same.
const char OTHER_TEXT[] = "†";

// --- the contenders of a row -------------------------------------------------

struct module_build {
    std::string name; // "module sse2", or the name given with --also
    role what;        // level or also
    int level;
    const module_fns *fns;
};

struct library_build {
    std::string name;
    const libicv_fns *fns;
};
// The libicv builds of --library.
std::vector<library_build> LIBRARIES;
// encoding_rs, or null with WHY_NO_RS saying why.
const encoding_rs_fns *RS = nullptr;
std::string WHY_NO_RS;

struct row_setup {
    const row &r;
    std::string text;
    std::vector<char> out;
    std::vector<text_piece> pieces;
    std::vector<contender> contenders;
    std::optional<std::string> reference; // the C library's output, when known
};

template <class Make>
contender streaming(std::string name, role what, row_setup &s, Make make) {
    contender c{std::move(name), what, -1, nullptr};
    if (s.r.how == work::walk) {
        c.run = [&s, make](std::string *collect) {
            auto conv = make();
            walked_text{s.text, s.r.step, s.out}(*conv, collect);
        };
    } else {
        c.run = [&s, make](std::string *collect) {
            auto conv = make();
            whole_text{s.text, s.out}(*conv, collect);
        };
    }
    return c;
}

void add_text_contenders(row_setup &s, const std::vector<module_build> &modules) {
    const row &r = s.r;
    bool damaged = r.how == work::damaged;
    for (const module_build &m : modules) {
        const module_fns *fns = m.fns;
        if (damaged) {
            contender hex = streaming(m.name + " hex escapes", m.what, s, [fns] {
                return std::make_unique<module_converter>(*fns, (int)0x0200);
            });
            hex.level = m.level;
            hex.normalise = strip_hex_escapes;
            s.contenders.push_back(hex);
            if (m.level == modules.front().level && m.what == role::level)
                s.contenders.push_back(streaming(m.name + " dropping", role::other, s, [fns] {
                    return std::make_unique<module_converter>(*fns, (int)0x0100);
                }));
        } else {
            s.contenders.push_back(streaming(m.name, m.what, s, [fns] {
                return std::make_unique<module_converter>(*fns, 0);
            }));
            s.contenders.back().level = m.level;
        }
    }
    const char *from = r.from.c_str(), *to = r.to.c_str();
    if (!damaged)
        for (const library_build &l : LIBRARIES) {
            const libicv_fns *fns = l.fns;
            s.contenders.push_back(streaming(l.name, role::also, s, [fns, from, to] {
                return std::make_unique<libicv_converter>(*fns, from, to);
            }));
        }
    s.contenders.push_back(
        streaming(damaged ? "C library //IGNORE" : "C library", role::libc, s,
                  [from, to, damaged] { return std::make_unique<libc_converter>(from, to, damaged); }));
    if (icu_converter::converts(from, to))
        s.contenders.push_back(streaming(damaged ? "ICU skipping" : "ICU", role::icu, s,
                                         [from, to, damaged] {
                                             return std::make_unique<icu_converter>(from, to,
                                                                                    damaged);
                                         }));
    if (RS && r.how == work::whole && RS->converts(from, to)) {
        const encoding_rs_fns *rs = RS;
        s.contenders.push_back(streaming("encoding_rs", role::rs, s, [rs, from, to] {
            return std::make_unique<encoding_rs_converter>(*rs, from, to);
        }));
    }
    if (strcmp(r.file, "ascii") == 0 && r.from == "EUC-KR" && r.to == "UCS-4BE") {
        using kernel = size_t (*)(const unsigned char *, size_t, unsigned char *);
        std::vector<std::pair<const char *, kernel>> kernels = {{"widen SSE2", widen::sse2}};
        if (__builtin_cpu_supports("avx2"))
            kernels.push_back({"widen AVX2", widen::avx2});
        else
            fprintf(stderr, "widen AVX2: skipped: this CPU has no AVX2\n");
        if (__builtin_cpu_supports("avx512f")) {
            kernels.push_back({"widen AVX-512", widen::avx512});
            kernels.push_back({"widen AVX-512 streaming", widen::avx512_stream});
        } else {
            fprintf(stderr, "widen AVX-512: skipped: this CPU has no AVX-512\n");
        }
        for (const auto &named : kernels) {
            kernel k = named.second;
            s.contenders.push_back({named.first, role::bound, -1, [&s, k](std::string *collect) {
                                        auto *out = reinterpret_cast<unsigned char *>(s.out.data());
                                        size_t n = k(reinterpret_cast<const unsigned char *>(
                                                         s.text.data()),
                                                     s.text.size(), out);
                                        if (collect)
                                            collect->append(s.out.data(), n);
                                    }});
        }
    }
}

// One string after another, each with output room of its own size.
template <class Convert>
contender per_string(std::string name, role what, int level, row_setup &s, Convert convert) {
    return {std::move(name), what, level, [&s, convert](std::string *collect) {
                for (const text_piece &p : s.pieces) {
                    size_t left = p.length, room = 4 * p.length;
                    const char *in = s.text.data() + p.offset;
                    if (!convert(in, &left, s.out.data(), &room) || left != 0)
                        fail("a short string did not convert");
                    if (collect)
                        collect->append(s.out.data(), 4 * p.length - room);
                }
            }};
}

void add_short_string_contenders(row_setup &s, const std::vector<module_build> &modules) {
    const row &r = s.r;
    for (const module_build &m : modules) {
        const module_fns *f = m.fns;
        s.contenders.push_back(per_string(m.name + " _icv_iconvstr", m.what, m.level, s,
                                          [f](const char *in, size_t *left, char *out, size_t *room) {
                                              return f->iconvstr(in, left, out, room, 0) !=
                                                     (size_t)-1;
                                          }));
    }
    // The cached handle of the best level measured.
    const module_build *best = &modules.front();
    for (const module_build &m : modules)
        if (m.what == role::level)
            best = &m;
    const module_fns *f = best->fns;
    auto cached = std::make_shared<std::unique_ptr<module_converter>>();
    s.contenders.push_back(per_string(best->name + ", cached handle", role::other, -1, s,
                                      [f, cached](const char *in, size_t *left, char *out,
                                                  size_t *room) {
                                          if (!*cached)
                                              *cached = std::make_unique<module_converter>(*f, 0);
                                          return (*cached)->convert(in, *left, out, *room);
                                      }));
    auto libc = std::make_shared<libc_converter>(r.from.c_str(), r.to.c_str());
    s.contenders.push_back(per_string("C library, cached handle", role::libc, -1, s,
                                      [libc](const char *in, size_t *left, char *out,
                                             size_t *room) {
                                          return libc->convert(in, *left, out, *room);
                                      }));
    if (!icu_converter::converts(r.from.c_str(), r.to.c_str()))
        return;
    auto icu = std::make_shared<icu_converter>(r.from.c_str(), r.to.c_str());
    s.contenders.push_back(per_string("ICU, cached converters", role::icu, -1, s,
                                      [icu](const char *in, size_t *left, char *out,
                                            size_t *room) {
                                          return icu->convert_whole(in, *left, out, *room);
                                      }));
}

// Each string with a handle of its own: what a caller pays that opens a
// converter for every string.
void add_open_convert_close_contenders(row_setup &s, const std::vector<module_build> &modules) {
    for (const module_build &m : modules) {
        const module_fns *f = m.fns;
        s.contenders.push_back(per_string(m.name + " open+iconv+close", m.what, m.level, s,
                                          [f](const char *in, size_t *left, char *out,
                                              size_t *room) {
                                              void *cd = f->open();
                                              bool ok = f->iconv(cd, &in, left, &out, room) !=
                                                        (size_t)-1;
                                              f->close(cd);
                                              return ok;
                                          }));
    }
    const char *from = s.r.from.c_str(), *to = s.r.to.c_str();
    s.contenders.push_back(per_string("C library open+iconv+close", role::libc, -1, s,
                                      [from, to](const char *in, size_t *left, char *out,
                                                 size_t *room) {
                                          libc_converter c(from, to);
                                          return c.convert(in, *left, out, *room);
                                      }));
    if (icu_converter::converts(from, to))
        s.contenders.push_back(per_string("ICU open+convert+close", role::icu, -1, s,
                                          [from, to](const char *in, size_t *left, char *out,
                                                     size_t *room) {
                                              icu_converter c(from, to);
                                              return c.convert_whole(in, *left, out, *room);
                                          }));
}

void add_open_close_contenders(row_setup &s, const std::vector<module_build> &modules) {
    int opens = OPT.opens;
    for (const module_build &m : modules) {
        const module_fns *f = m.fns;
        s.contenders.push_back({m.name, m.what, m.level, [f, opens](std::string *) {
                                    for (int i = 0; i < opens; ++i)
                                        f->close(f->open());
                                }});
    }
    const char *from = s.r.from.c_str(), *to = s.r.to.c_str();
    s.contenders.push_back({"C library", role::libc, -1, [from, to, opens](std::string *) {
                                for (int i = 0; i < opens; ++i)
                                    iconv_close(iconv_open(to, from));
                            }});
    if (icu_converter::converts(from, to))
        s.contenders.push_back({"ICU", role::icu, -1, [from, to, opens](std::string *) {
                                    for (int i = 0; i < opens; ++i)
                                        icu_converter c(from, to);
                                }});
}

// --- running and reporting ---------------------------------------------------

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct contender_result {
    std::string name;
    role what;
    int level;
    const char *note;
    double rate = 0;             // median, in units per second of CPU time
    double cycles_per_unit = -1; // median, or -1
    std::vector<double> cost = {}; // per round: cycles, or CPU time
};

struct row_result {
    row r;
    std::string failure = {}; // why the row was not measured, or ""
    double amount = 0;   // MiB of input, or operations
    bool per_byte = true;
    std::vector<contender_result> c = {};

    // The index of the first contender of a role (and level), or -1.
    int find(role w, int level = -1) const {
        for (size_t i = 0; i < c.size(); ++i)
            if (c[i].what == w && (level < 0 || c[i].level == level))
                return (int)i;
        return -1;
    }
    // How many times faster contender a is than b, from the same rounds.
    double ratio(int a, int b) const {
        std::vector<double> r;
        for (size_t k = 0; k < c[a].cost.size(); ++k)
            r.push_back(c[b].cost[k] / c[a].cost[k]);
        return median(r);
    }
};

// Whether two outputs in `to` hold the same characters, as the C library
// reads them back (byte-order marks and shift sequences may differ).
bool same_text(const std::string &a, const std::string &b, const char *to) {
    auto x = recode(a, to, "UCS-4BE"), y = recode(b, to, "UCS-4BE");
    return x && y && *x == *y;
}

row_result run_row(row_setup &s, counters &pmu, int reps) {
    const row &r = s.r;
    row_result res{r};
    printf("\n%s (%s -> %s)\n", r.title.c_str(), r.from.c_str(), r.to.c_str());
    fflush(stdout);
    // Check first: every contender's output against the C library's.
    std::string reference;
    if (s.reference)
        reference = *s.reference;
    else
        for (const contender &c : s.contenders)
            if (c.what == role::libc)
                c.run(&reference);
    std::vector<contender> timed;
    for (contender &c : s.contenders) {
        if (c.what == role::libc || r.how == work::open_close) {
            timed.push_back(c);
            continue;
        }
        std::string got;
        c.run(&got);
        if (c.normalise)
            got = c.normalise(got);
        if (got != reference) {
            bool module = c.what == role::level || c.what == role::also;
            if (!c.normalise && same_text(got, reference, r.to.c_str())) {
                c.note = SAME_TEXT;
                printf("  (%s: the same characters as the C library's output, in other bytes)\n",
                       c.name.c_str());
            } else if (module) {
                res.failure = "not measured: " + c.name + "'s output differs from the C library's";
                fprintf(stderr, "\"%s\": %s\n", label(r).c_str(), res.failure.c_str());
                return res;
            } else {
                c.note = OTHER_TEXT;
                printf("  (%s: output differs from the C library's in some characters)\n",
                       c.name.c_str());
            }
        }
        timed.push_back(c);
    }

    size_t n = timed.size();
    std::vector<std::vector<sample>> samples(n);
    for (int rep = 0; rep < reps; ++rep)
        for (size_t k = 0; k < n; ++k) {
            size_t i = (k + (size_t)rep) % n;
            // Rotating keeps who runs after whom, so each contender first
            // runs once untimed: it is timed on caches and predictors of its
            // own, not on those the contender before it left.
            timed[i].run(nullptr);
            samples[i].push_back(pmu.measure([&] { timed[i].run(nullptr); }));
        }

    if (r.how == work::open_close) {
        res.amount = OPT.opens;
        res.per_byte = false;
    } else if (r.how == work::short_strings || r.how == work::open_convert_close) {
        res.amount = (double)s.pieces.size();
        res.per_byte = false;
    } else {
        res.amount = (double)s.text.size() / (1024.0 * 1024.0);
    }
    bool cycles = pmu.have_cycles();
    double per_unit = res.per_byte ? (double)s.text.size() : res.amount;
    for (size_t i = 0; i < n; ++i) {
        contender_result cr{timed[i].name, timed[i].what, timed[i].level, timed[i].note};
        std::vector<double> cpu, cyc;
        for (const sample &x : samples[i]) {
            cpu.push_back(x.cpu_ns);
            cyc.push_back(x.cycles);
            cr.cost.push_back(cycles ? x.cycles : x.cpu_ns);
        }
        cr.rate = res.amount / (median(cpu) * 1e-9);
        cr.cycles_per_unit = cycles ? median(cyc) / per_unit : -1;
        res.c.push_back(cr);
    }
    return res;
}

// The module at its best measured level: what the ratios of a row's lines
// on stdout are taken against.
int best_module(const row_result &res) {
    int best = -1;
    for (size_t i = 0; i < res.c.size(); ++i)
        if (res.c[i].what == role::level && (best < 0 || res.c[i].level > res.c[best].level))
            best = (int)i;
    return best >= 0 ? best : 0;
}

void print_row(const row_result &res) {
    if (!res.failure.empty()) {
        printf("  %s\n", res.failure.c_str());
        return;
    }
    int best = best_module(res);
    printf("  %-36s %14s %12s %14s\n", "", res.per_byte ? "MiB/s" : "per second",
           res.per_byte ? "cycles/byte" : "cycles/each", "best level is");
    for (size_t i = 0; i < res.c.size(); ++i) {
        char cyc[32] = "n/a";
        if (res.c[i].cycles_per_unit >= 0)
            snprintf(cyc, sizeof cyc, "%.2f", res.c[i].cycles_per_unit);
        printf("  %-36s %14.1f %12s %13.2fx\n", res.c[i].name.c_str(), res.c[i].rate, cyc,
               res.ratio(best, (int)i));
    }
}

std::string rate_cell(const row_result &res, int i) {
    if (i < 0)
        return "";
    char buf[48];
    if (res.per_byte)
        snprintf(buf, sizeof buf, "%.0f MiB/s", res.c[i].rate);
    else
        snprintf(buf, sizeof buf, "%.2f M/s", res.c[i].rate / 1e6);
    return std::string(buf) + (*res.c[i].note ? " " : "") + res.c[i].note;
}

std::string ratio_cell(const row_result &res, int a, int b) {
    if (a < 0 || b < 0)
        return "";
    char buf[16];
    snprintf(buf, sizeof buf, "%.2f×", res.ratio(a, b));
    return buf;
}

// A peer's cells: its speed, or why it has none.
std::string peer_cell(const row_result &res, role w, int i) {
    if (i >= 0)
        return rate_cell(res, i);
    if (w == role::rs && !RS && res.r.how == work::whole)
        return WHY_NO_RS;
    return "—";
}

bool level_selected(int level) { return OPT.levels >> level & 1; }

void print_summary(const std::vector<row_result> &results, bool cycles,
                   const std::vector<std::string> &also) {
    printf("\nSummary: each CPU level of the module against the others, from the same rounds "
           "(%s; medians of %d rounds)\n\n",
           cycles ? "user-space cycles" : "thread CPU time", OPT.reps);
    printf("| pair | work | level | module | C library | ICU | encoding_rs | module / C library "
           "| module / ICU | module / encoding_rs |");
    for (const std::string &name : also)
        printf(" %s / C library |", name.c_str());
    printf("\n| --- | --- | --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |");
    for (size_t i = 0; i < also.size(); ++i)
        printf(" ---: |");
    printf("\n");
    std::string marks;
    std::vector<std::string> bounds;
    for (const row_result &res : results) {
        std::string pair = res.r.from + " → " + res.r.to;
        if (!res.failure.empty()) {
            printf("| %s | %s | | %s | | | | | | |\n", pair.c_str(), res.r.title.c_str(),
                   res.failure.c_str());
            continue;
        }
        int l = res.find(role::libc), u = res.find(role::icu), rs = res.find(role::rs);
        for (const contender_result &c : res.c)
            if (*c.note && marks.find(c.note) == std::string::npos)
                marks += c.note;
        bool first = true;
        for (int level = 0; level < CPU_LEVEL_COUNT; ++level) {
            if (!level_selected(level))
                continue;
            const char *name = CPU_LEVEL_NAMES[level];
            if (level > cpu_level_of_machine()) {
                printf("| %s | %s | %s | %s | | | | | | |\n", pair.c_str(), res.r.title.c_str(),
                       name, cpu_level_missing(level).c_str());
                continue;
            }
            int m = res.find(role::level, level);
            printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |", pair.c_str(),
                   res.r.title.c_str(), name, rate_cell(res, m).c_str(), rate_cell(res, l).c_str(),
                   peer_cell(res, role::icu, u).c_str(),
                   peer_cell(res, role::rs, rs).c_str(),
                   ratio_cell(res, m, l).c_str(), ratio_cell(res, m, u).c_str(),
                   ratio_cell(res, m, rs).c_str());
            // Each other build against the C library: its module at this
            // level, or its library on the first line.
            for (const std::string &other : also) {
                std::string cell;
                for (size_t i = 0; i < res.c.size() && cell.empty(); ++i)
                    if (res.c[i].what == role::also &&
                        (res.c[i].name == other + " " + name ||
                         (first && res.c[i].name == other)))
                        cell = ratio_cell(res, (int)i, l);
                printf(" %s |", cell.c_str());
            }
            printf("\n");
            first = false;
            int best_bound = -1;
            for (size_t i = 0; i < res.c.size(); ++i)
                if (res.c[i].what == role::bound &&
                    (best_bound < 0 || res.c[i].rate > res.c[best_bound].rate))
                    best_bound = (int)i;
            if (best_bound >= 0 && m >= 0)
                bounds.push_back(pair + ", " + res.r.title + ", " + name + ": " +
                                 ratio_cell(res, m, best_bound) + " the best plain widening (" +
                                 res.c[best_bound].name + ")");
        }
    }
    if (marks.find(SAME_TEXT) != std::string::npos)
        printf("\n\\* output with the same characters as the C library's, in other bytes (a "
               "byte-order mark, shift sequences).\n");
    if (marks.find(OTHER_TEXT) != std::string::npos)
        printf("\n† output that differs from the C library's in some characters (as ICU's EUC-KR, whose "
               "table lacks the euro and registered signs), timed all the same.\n");
    if (!bounds.empty()) {
        printf("\nThe module against the best widening kernel without checks, same rounds:\n");
        for (const std::string &b : bounds)
            printf("- %s\n", b.c_str());
    }
}

// The files made for the copies below, removed when the program ends.
std::vector<std::string> MADE;
void remove_made() {
    for (auto it = MADE.rbegin(); it != MADE.rend(); ++it)
        remove(it->c_str());
}

// A folder of this run for one level, with links to what the build's module
// folder holds beside its modules (the transliteration library, data): a
// module copied there finds at open what it finds in the build.
std::string level_folder(const char *level) {
    std::string dir = "/tmp/icv-bench-" + std::to_string(getpid()) + "-" + level;
    if (mkdir(dir.c_str(), 0700) != 0)
        return dir; // made before
    if (MADE.empty())
        atexit(remove_made);
    MADE.push_back(dir);
    if (DIR *d = opendir(ICV_MODULE_DIR)) {
        while (const dirent *e = readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == ".." || name.find('%') != std::string::npos)
                continue;
            std::string link = dir + "/" + name;
            if (symlink((std::string(ICV_MODULE_DIR) + "/" + name).c_str(), link.c_str()) == 0)
                MADE.push_back(link);
        }
        closedir(d);
    }
    return dir;
}

// A private copy of a module file, loaded while the environment forces a CPU
// level: the module picks its level once, when it is loaded, and the same
// file loaded again would be the same instance.
const module_fns *load_at_level(const std::string &path, const char *level,
                                const std::string &folder) {
    std::string copy = level_folder(folder.c_str()) + path.substr(path.rfind('/'));
    {
        std::ifstream src(path, std::ios::binary);
        std::ofstream dst(copy, std::ios::binary);
        dst << src.rdbuf();
    }
    MADE.push_back(copy);
    setenv("ICV_CPU_LEVEL", level, 1);
    const module_fns *m = module_fns::load(copy);
    unsetenv("ICV_CPU_LEVEL");
    return m;
}

// The modules of a pair a row is measured with: the build's at each level
// this CPU has, then those of --also.  Empty when the build has no module
// of the pair.
const std::vector<module_build> &modules_of(const row &r) {
    static std::map<std::string, std::vector<module_build>> loaded;
    std::string file = r.from + "%" + r.to + ".so";
    auto [it, fresh] = loaded.try_emplace(file);
    std::vector<module_build> &modules = it->second;
    if (!fresh)
        return modules;
    std::string path = std::string(ICV_MODULE_DIR) + "/" + file;
    if (access(path.c_str(), R_OK) != 0)
        return modules;
    for (int level = 0; level < CPU_LEVEL_COUNT && level <= cpu_level_of_machine(); ++level)
        if (level_selected(level)) {
            const module_fns *m = load_at_level(path, CPU_LEVEL_NAMES[level], CPU_LEVEL_NAMES[level]);
            if (!m)
                fail(path + " does not load: " + dlerror());
            modules.push_back({std::string("module ") + CPU_LEVEL_NAMES[level], role::level, level,
                               m});
        }
    // Another build's module at the same levels, each a copy of its own.
    for (auto &[name, dir] : OPT.also) {
        std::string other = dir + "/" + file;
        if (access(other.c_str(), R_OK) != 0)
            continue;
        for (int level = 0; level < CPU_LEVEL_COUNT && level <= cpu_level_of_machine(); ++level)
            if (level_selected(level))
                if (const module_fns *m = load_at_level(other, CPU_LEVEL_NAMES[level],
                                                        name + "-" + CPU_LEVEL_NAMES[level]))
                    modules.push_back({name + " " + CPU_LEVEL_NAMES[level], role::also, level, m});
    }
    return modules;
}

void print_conditions() {
    std::string model = "unknown CPU";
    std::ifstream info("/proc/cpuinfo");
    for (std::string line; std::getline(info, line);)
        if (line.rfind("model name", 0) == 0) {
            model = line.substr(line.find(':') + 2);
            break;
        }
    cpu_set_t set;
    std::string cpus;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int i = 0; i < CPU_SETSIZE; ++i)
            if (CPU_ISSET(i, &set))
                cpus += (cpus.empty() ? "" : ",") + std::to_string(i);
    printf("CPU: %s; best level %s; pinned to CPU %s\n", model.c_str(),
           CPU_LEVEL_NAMES[cpu_level_of_machine()], cpus.c_str());
    printf("C library: glibc %s; ICU %s; encoding_rs: %s; compiler: %s\n", gnu_get_libc_version(),
           U_ICU_VERSION, RS ? "loaded" : WHY_NO_RS.c_str(), __VERSION__);
    printf("texts of %.2f MiB as EUC-KR, %d rounds, %d short strings, %d opens\n", OPT.mib,
           OPT.reps, OPT.strings, OPT.opens);
}

options parse(int argc, char **argv) {
    options o;
    if (argc < 2)
        fail("usage: bench_convert CORPUS_DIR [--quick] [--mib N] [--reps N] [--only TEXT] "
             "[--level NAME]... [--also NAME=MODULE_DIR]... [--library NAME=BUILD_DIR]...");
    o.corpus_dir = argv[1];
    bool reps_given = false, mib_given = false;
    bool quick = false;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        bool value = i + 1 < argc;
        if (a == "--quick")
            quick = true;
        else if (a == "--reps" && value)
            o.reps = std::max(1, atoi(argv[++i])), reps_given = true;
        else if (a == "--mib" && value)
            o.mib = std::max(0.01, atof(argv[++i])), mib_given = true;
        else if (a == "--only" && value)
            o.only = argv[++i];
        else if (a == "--levels") // every level: the default, kept for old command lines
            ;
        else if (a == "--level" && value) {
            int level = cpu_level_named(argv[++i]);
            if (level < 0)
                fail(std::string("unknown level ") + argv[i] + " (sse2, x86-64-v3, avx512-vbmi2)");
            o.levels = (o.levels == ~0u ? 0 : o.levels) | 1u << level;
        } else if ((a == "--also" || a == "--library") && value && strchr(argv[i + 1], '=')) {
            const char *eq = strchr(argv[i + 1], '=');
            (a == "--also" ? o.also : o.libraries)
                .push_back({std::string(argv[i + 1], (size_t)(eq - argv[i + 1])), std::string(eq + 1)});
            ++i;
        } else
            fail("unknown argument " + a);
    }
    if (quick) {
        if (!reps_given)
            o.reps = 1;
        if (!mib_given)
            o.mib = 0.25;
        o.strings = 10000;
        o.opens = 2000;
    }
    return o;
}

} // namespace

int main(int argc, char **argv) {
    OPT = parse(argc, argv);
    counters pmu;
    RS = encoding_rs_fns::load(ICV_ENCODING_RS, &WHY_NO_RS);
    for (auto &[name, dir] : OPT.libraries) {
        const libicv_fns *l = libicv_fns::load(dir);
        if (!l)
            fail("no " + dir + "/lib/libicv.so");
        LIBRARIES.push_back({name, l});
    }
    print_conditions();
    std::map<std::string, std::string> corpora; // EUC-KR, cut to size
    std::map<std::string, std::optional<std::string>> texts; // of the current source encoding
    std::string texts_of;
    std::vector<row_result> results;
    int failures = 0, unheld = 0;
    std::vector<std::string> missing; // texts without a corpus file
    for (const row &r : plan_rows()) {
        if (!OPT.only.empty() && label(r).find(OPT.only) == std::string::npos)
            continue;
        const std::vector<module_build> &modules = modules_of(r);
        if (modules.empty()) {
            fprintf(stderr, "skipping \"%s\": no module %s%%%s.so in the build\n",
                    label(r).c_str(), r.from.c_str(), r.to.c_str());
            continue;
        }
        row_setup s{r, {}, {}, {}, {}, {}};
        if (r.file) {
            if (!corpora.count(r.file)) {
                std::string whole;
                if (!read_file(OPT.corpus_dir + "/" + r.file + ".euckr", &whole)) {
                    missing.push_back(r.title + ": skipped: no " + r.file + ".euckr in " +
                                      OPT.corpus_dir +
                                      (strcmp(r.file, "cpython") == 0
                                           ? " (written when the python has test/cjkencodings/euc_kr.txt)"
                                       : strcmp(r.file, "gettext") == 0
                                           ? " (written when /usr/share/locale/ko/LC_MESSAGES has translations)"
                                           : ""));
                    fprintf(stderr, "%s\n", missing.back().c_str());
                }
                corpora[r.file] = euckr_prefix(whole, (size_t)(OPT.mib * 1024 * 1024));
            }
            const std::string &euckr = corpora[r.file];
            if (euckr.empty())
                continue;
            if (texts_of != r.from) {
                texts.clear();
                texts_of = r.from;
            }
            if (!texts.count(r.file))
                texts[r.file] = recode(euckr, "EUC-KR", r.from.c_str());
            const std::optional<std::string> &text = texts[r.file];
            // For whole texts the C library's output, the reference, also
            // tells whether the target holds the text.
            if (text && r.how == work::whole)
                s.reference = recode(*text, r.from.c_str(), r.to.c_str());
            if (!text || (r.how == work::whole && !s.reference)) {
                fprintf(stderr, "skipping \"%s\": the pair's encodings cannot hold this text\n",
                        label(r).c_str());
                ++unheld;
                continue;
            }
            s.text = *text;
        }
        switch (r.how) {
        case work::whole:
        case work::damaged:
            s.out.assign(s.text.size() * 8 + 64, '\0'); // hex escapes take 6 codes a byte
            add_text_contenders(s, modules);
            break;
        case work::walk:
            s.out.assign(r.step * 4 + 64, '\0');
            add_text_contenders(s, modules);
            break;
        case work::short_strings:
        case work::open_convert_close:
            s.pieces = cut_strings(s.text, OPT.strings);
            s.out.assign(4 * 256, '\0');
            if (r.how == work::short_strings)
                add_short_string_contenders(s, modules);
            else
                add_open_convert_close_contenders(s, modules);
            break;
        case work::open_close:
            add_open_close_contenders(s, modules);
            break;
        }
        results.push_back(run_row(s, pmu, OPT.reps));
        failures += !results.back().failure.empty();
        print_row(results.back());
        fflush(stdout);
    }
    std::vector<std::string> also;
    for (auto &a : OPT.also)
        also.push_back(a.first);
    for (auto &l : OPT.libraries)
        also.push_back(l.first);
    print_summary(results, pmu.have_cycles(), also);
    if (unheld)
        printf("\n%d rows left out: the pair's encodings cannot hold the text (ASCII and "
               "Korean).\n",
               unheld);
    for (const std::string &m : missing)
        printf("\n%s\n", m.c_str());
    if (failures)
        fprintf(stderr, "%d rows not measured: a module's output differs from the C library's\n",
                failures);
    return failures ? 1 : 0;
}
