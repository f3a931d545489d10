// This project's modules side by side with the C library's iconv and ICU, on
// the work users meet: whole texts, texts walked in small calls with the
// handle kept open, damaged input, short strings converted one by one, and
// opening handles.  Every contender's output is checked against the C
// library's before anything is timed.  Repetitions are interleaved in one
// process (the contenders of a row take turns, in a rotating order), and the
// ratios come from the same rounds.
//
// usage: bench_convert CORPUS_DIR [--reps N] [--only TEXT] [--levels]
//                                 [--also NAME=MODULE_DIR]... [--library NAME=BUILD_DIR]...
//   --only    run only the rows whose title or pair ("JOHAB → UTF-8") contains TEXT
//   --levels  add the module forced onto each CPU level this machine has
//             (each level it lacks is named as skipped)
//   --also    add the modules of another build (say, of an older commit)
//   --library add the libicv of a build (BUILD_DIR/lib/libicv.so, with the
//             modules of BUILD_DIR/lib/iconv), on the rows of whole texts

#include <errno.h>
#include <sys/stat.h>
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
#include <random>
#include <string>
#include <vector>

#include "converters.h"
#include "cpu_level.h"
#include "measure.h"
#include "widen_kernels.h"

namespace {

enum class work { whole, walk, damaged, short_strings, open_close };

// One line per row; a new pair is one more line.  Corpora are EUC-KR files
// of the corpus folder (bench/gen_corpora.py), converted to the row's source
// encoding by the C library first.
struct row {
    const char *title;
    const char *from, *to;
    const char *corpus;
    work how;
    size_t step = 0; // bytes per call when walking
};

const row ROWS[] = {
    {"mixed prose, 16 MiB", "EUC-KR", "UCS-4BE", "mixed", work::whole},
    {"Hangul, 16 MiB", "EUC-KR", "UCS-4BE", "hangul", work::whole},
    {"ASCII, 16 MiB", "EUC-KR", "UCS-4BE", "ascii", work::whole},
    {"CPython euc_kr.txt, repeated to 16 MiB", "EUC-KR", "UCS-4BE", "cpython", work::whole},
    {"mixed prose walked in 4 KiB calls", "EUC-KR", "UCS-4BE", "mixed", work::walk, 4096},
    {"mixed prose walked in 64 B calls", "EUC-KR", "UCS-4BE", "mixed", work::walk, 64},
    {"damaged prose, 3 bad sequences per KiB", "EUC-KR", "UCS-4BE", "damaged", work::damaged},
    {"100,000 short strings of 20-200 bytes", "EUC-KR", "UCS-4BE", "mixed", work::short_strings},
    {"open + close", "EUC-KR", "UCS-4BE", nullptr, work::open_close},
    {"mixed prose, 16 MiB", "UCS-4BE", "EUC-KR", "mixed", work::whole},
    {"mixed prose, 16 MiB", "EUC-KR", "UTF-8", "mixed", work::whole},
    {"mixed prose, 16 MiB", "UTF-8", "EUC-KR", "mixed", work::whole},
    {"mixed prose, 16 MiB", "CP949", "UTF-8", "mixed", work::whole},
    {"mixed prose, 16 MiB", "UTF-8", "CP949", "mixed", work::whole},
    {"mixed prose, 16 MiB", "CP949", "UCS-4BE", "mixed", work::whole},
    {"mixed prose, 16 MiB", "UCS-4BE", "CP949", "mixed", work::whole},
    {"mixed prose, 16 MiB", "JOHAB", "UTF-8", "mixed", work::whole},
    {"mixed prose, 16 MiB", "JOHAB", "UCS-4BE", "mixed", work::whole},
    {"mixed prose, 16 MiB", "UTF-8", "JOHAB", "mixed", work::whole},
    {"mixed prose, 16 MiB", "UCS-4BE", "JOHAB", "mixed", work::whole},
    {"mixed prose, 16 MiB", "ISO-2022-KR", "UTF-8", "mixed", work::whole},
    {"mixed prose, 16 MiB", "ISO-2022-KR", "UCS-4BE", "mixed", work::whole},
    {"mixed prose, 16 MiB", "UTF-8", "ISO-2022-KR", "mixed", work::whole},
    {"mixed prose, 16 MiB", "UCS-4BE", "ISO-2022-KR", "mixed", work::whole},
    {"mixed prose, 16 MiB", "EUC-KR", "CP949", "mixed", work::whole},
    {"mixed prose, 16 MiB", "EUC-KR", "JOHAB", "mixed", work::whole},
    {"mixed prose, 16 MiB", "EUC-KR", "ISO-2022-KR", "mixed", work::whole},
    {"mixed prose, 16 MiB", "EUC-KR", "EUC-KR", "mixed", work::whole},
    {"mixed prose, 16 MiB", "CP949", "EUC-KR", "mixed", work::whole},
    {"mixed prose, 16 MiB", "CP949", "JOHAB", "mixed", work::whole},
    {"mixed prose, 16 MiB", "CP949", "ISO-2022-KR", "mixed", work::whole},
    {"mixed prose, 16 MiB", "CP949", "CP949", "mixed", work::whole},
    {"mixed prose, 16 MiB", "JOHAB", "EUC-KR", "mixed", work::whole},
    {"mixed prose, 16 MiB", "JOHAB", "CP949", "mixed", work::whole},
    {"mixed prose, 16 MiB", "JOHAB", "ISO-2022-KR", "mixed", work::whole},
    {"mixed prose, 16 MiB", "JOHAB", "JOHAB", "mixed", work::whole},
    {"mixed prose, 16 MiB", "ISO-2022-KR", "EUC-KR", "mixed", work::whole},
    {"mixed prose, 16 MiB", "ISO-2022-KR", "CP949", "mixed", work::whole},
    {"mixed prose, 16 MiB", "ISO-2022-KR", "JOHAB", "mixed", work::whole},
    {"mixed prose, 16 MiB", "ISO-2022-KR", "ISO-2022-KR", "mixed", work::whole},
    {"mixed prose, 16 MiB", "UTF-8", "UTF-8", "mixed", work::whole},
    {"ASCII, 16 MiB", "UTF-8", "UTF-8", "ascii", work::whole},
    {"mixed prose, 16 MiB", "UTF-8", "UCS-4BE", "mixed", work::whole},
    {"ASCII, 16 MiB", "UTF-8", "UCS-4BE", "ascii", work::whole},
    {"mixed prose, 16 MiB", "UCS-4BE", "UTF-8", "mixed", work::whole},
    {"ASCII, 16 MiB", "UCS-4BE", "UTF-8", "ascii", work::whole},
};

// What a row is called in the summary and matched against by --only.
std::string label(const row &r) {
    return std::string(r.title) + ", " + r.from + " → " + r.to;
}

constexpr int SHORT_STRINGS = 100000;
constexpr int OPENS = 20000;

// What a contender stands for in the summary; `also` is the module of
// another build (--also), which the summary sets against the C library too.
enum class role { module, libc, icu, bound, also, other };

struct contender {
    std::string name;
    role what;
    // Runs the work once; with `collect`, appends the output there.
    std::function<void(std::string *collect)> run;
    // Turns the output into what must equal the reference (the C library's).
    std::function<std::string(const std::string &)> normalise = nullptr;
};

struct options {
    std::string corpus_dir;
    int reps = 9;
    std::string only;
    bool levels = false;
    std::vector<std::pair<std::string, std::string>> also; // name, module folder
    std::vector<std::pair<std::string, std::string>> libraries; // name, build folder
};

[[noreturn]] void fail(const std::string &what) {
    fprintf(stderr, "%s\n", what.c_str());
    exit(1);
}

bool read_file(const std::string &path, std::string *text) {
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    text->assign(std::istreambuf_iterator<char>(f), {});
    return true;
}

// The text in another encoding, through the C library.
std::string recode(const std::string &text, const char *from, const char *to) {
    if (strcmp(from, to) == 0)
        return text;
    libc_converter c(from, to);
    std::string out(text.size() * 4 + 64, '\0');
    const char *in = text.data();
    size_t left = text.size(), room = out.size();
    char *o = out.data();
    if (!c.convert(in, left, o, room) || left != 0)
        fail(std::string("the C library cannot turn the corpus into ") + to);
    c.finish(o, room);
    out.resize(out.size() - room);
    return out;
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
            if (!c.convert(in, left, o, room) || (left == chunk && pos + chunk == n))
                fail("a walked conversion failed");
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

// Strings of 20-200 bytes cut from the text at character boundaries.
std::vector<text_piece> cut_strings(const std::string &text, int count) {
    std::mt19937 rng(20261221);
    std::vector<text_piece> pieces;
    auto boundary = [&](size_t i) {
        size_t j = i;
        while (j > 0 && (unsigned char)text[j - 1] >= 0x80)
            --j;
        return (i - j) % 2 == 0;
    };
    size_t pos = 0;
    while ((int)pieces.size() < count) {
        size_t len = 20 + rng() % 181;
        if (pos + len + 1 > text.size())
            pos = 0;
        size_t end = pos + len;
        if (!boundary(end))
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
    auto hex = [](uint32_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    std::string out;
    size_t n = ucs4be.size() / 4;
    for (size_t i = 0; i < n;) {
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

// --- the contenders of a row -------------------------------------------------

struct module_build {
    std::string name; // "module", or the name given with --also or a level
    const module_fns *fns;
};

struct row_setup {
    const row &r;
    std::string text;
    std::vector<char> out;
    std::vector<text_piece> pieces;
    std::vector<contender> contenders;
};

template <class Make>
contender streaming(std::string name, role what, row_setup &s, Make make) {
    contender c{std::move(name), what, nullptr};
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

struct library_build {
    std::string name;
    const libicv_fns *fns;
};
// The libicv builds of --library.
std::vector<library_build> LIBRARIES;

void add_text_contenders(row_setup &s, const std::vector<module_build> &modules) {
    const row &r = s.r;
    bool damaged = r.how == work::damaged;
    for (const module_build &m : modules) {
        const module_fns *fns = m.fns;
        role what = m.name == "module" ? role::module : role::also;
        if (damaged) {
            contender hex = streaming(m.name + " hex escapes", what, s, [fns] {
                return std::make_unique<module_converter>(*fns, (int)0x0200);
            });
            hex.normalise = strip_hex_escapes;
            s.contenders.push_back(hex);
            s.contenders.push_back(streaming(m.name + " dropping", role::other, s, [fns] {
                return std::make_unique<module_converter>(*fns, (int)0x0100);
            }));
        } else {
            s.contenders.push_back(streaming(m.name, what, s, [fns] {
                return std::make_unique<module_converter>(*fns, 0);
            }));
        }
    }
    const char *from = r.from, *to = r.to;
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
    if (strcmp(r.corpus, "ascii") == 0 && strcmp(r.from, "EUC-KR") == 0 &&
        strcmp(r.to, "UCS-4BE") == 0) {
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
        for (auto [name, k] : kernels)
            s.contenders.push_back({name, role::bound, [&s, k](std::string *collect) {
                                        auto *out = reinterpret_cast<unsigned char *>(s.out.data());
                                        size_t n = k(reinterpret_cast<const unsigned char *>(
                                                         s.text.data()),
                                                     s.text.size(), out);
                                        if (collect)
                                            collect->append(s.out.data(), n);
                                    }});
    }
}

// One string after another, each with output room of its own size.
template <class Convert>
contender per_string(std::string name, role what, row_setup &s, Convert convert) {
    return {std::move(name), what, [&s, convert](std::string *collect) {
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
        s.contenders.push_back(per_string(m.name + " _icv_iconvstr",
                                          m.name == "module" ? role::module : role::also, s,
                                          [f](const char *in, size_t *left, char *out, size_t *room) {
                                              return f->iconvstr(in, left, out, room, 0) !=
                                                     (size_t)-1;
                                          }));
    }
    const module_fns *f = modules.front().fns;
    s.contenders.push_back(per_string("module open+iconv+close", role::other, s,
                                      [f](const char *in, size_t *left, char *out, size_t *room) {
                                          void *cd = f->open();
                                          bool ok = f->iconv(cd, &in, left, &out, room) != (size_t)-1;
                                          f->close(cd);
                                          return ok;
                                      }));
    auto cached = std::make_shared<std::unique_ptr<module_converter>>();
    s.contenders.push_back(per_string("module, cached handle", role::other, s,
                                      [f, cached](const char *in, size_t *left, char *out,
                                                  size_t *room) {
                                          if (!*cached)
                                              *cached = std::make_unique<module_converter>(*f, 0);
                                          return (*cached)->convert(in, *left, out, *room);
                                      }));
    auto libc = std::make_shared<libc_converter>(r.from, r.to);
    s.contenders.push_back(per_string("C library, cached handle", role::libc, s,
                                      [libc](const char *in, size_t *left, char *out,
                                             size_t *room) {
                                          return libc->convert(in, *left, out, *room);
                                      }));
    const char *from = r.from, *to = r.to;
    s.contenders.push_back(per_string("C library open+iconv+close", role::other, s,
                                      [from, to](const char *in, size_t *left, char *out,
                                                 size_t *room) {
                                          libc_converter c(from, to);
                                          return c.convert(in, *left, out, *room);
                                      }));
    if (!icu_converter::converts(r.from, r.to))
        return;
    auto icu = std::make_shared<icu_converter>(r.from, r.to);
    s.contenders.push_back(per_string("ICU, cached converters", role::icu, s,
                                      [icu](const char *in, size_t *left, char *out,
                                            size_t *room) {
                                          return icu->convert_whole(in, *left, out, *room);
                                      }));
}

void add_open_close_contenders(row_setup &s, const std::vector<module_build> &modules) {
    for (const module_build &m : modules) {
        const module_fns *f = m.fns;
        s.contenders.push_back({m.name, m.name == "module" ? role::module : role::also,
                                [f](std::string *) {
                                    for (int i = 0; i < OPENS; ++i)
                                        f->close(f->open());
                                }});
    }
    const char *from = s.r.from, *to = s.r.to;
    s.contenders.push_back({"C library", role::libc, [from, to](std::string *) {
                                for (int i = 0; i < OPENS; ++i)
                                    iconv_close(iconv_open(to, from));
                            }});
    if (icu_converter::converts(from, to))
        s.contenders.push_back({"ICU", role::icu, [from, to](std::string *) {
                                    for (int i = 0; i < OPENS; ++i)
                                        icu_converter c(from, to);
                                }});
}

// --- running and reporting ---------------------------------------------------

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct row_result {
    const row *r;
    double amount;  // bytes of input, or operations
    const char *unit;
    std::vector<std::string> names;
    std::vector<role> roles;
    std::vector<double> rate;            // median, in unit per second of CPU time
    std::vector<double> cycles_per_unit; // median, or -1
    std::vector<double> ratio;           // the first module contender's speed / this one's
};

double cost(const sample &s, bool cycles) { return cycles ? s.cycles : s.cpu_ns; }

row_result run_row(row_setup &s, counters &pmu, int reps) {
    const row &r = s.r;
    printf("\n%s (%s -> %s)\n", r.title, r.from, r.to);
    fflush(stdout);
    // Check first: every contender's output against the C library's.
    std::string reference;
    for (const contender &c : s.contenders)
        if (c.what == role::libc)
            c.run(&reference);
    for (const contender &c : s.contenders) {
        if (c.what == role::libc || r.how == work::open_close)
            continue;
        std::string got;
        c.run(&got);
        if (c.normalise)
            got = c.normalise(got);
        if (got != reference) {
            if (c.what == role::icu) {
                printf("  (%s differs from the C library here)\n", c.name.c_str());
                continue;
            }
            fail("  " + c.name + " differs from the C library on \"" + label(r) + "\"");
        }
    }

    size_t n = s.contenders.size();
    std::vector<std::vector<sample>> samples(n);
    for (int rep = 0; rep < reps; ++rep)
        for (size_t k = 0; k < n; ++k) {
            size_t i = (k + (size_t)rep) % n;
            samples[i].push_back(pmu.measure([&] { s.contenders[i].run(nullptr); }));
        }

    row_result res{&r, 0, "MiB", {}, {}, {}, {}, {}};
    if (r.how == work::open_close) {
        res.amount = OPENS;
        res.unit = "opens";
    } else if (r.how == work::short_strings) {
        res.amount = (double)s.pieces.size();
        res.unit = "strings";
    } else {
        res.amount = (double)s.text.size() / (1024.0 * 1024.0);
    }
    size_t first = 0;
    while (first < n && s.contenders[first].what != role::module)
        ++first;
    bool cycles = pmu.have_cycles();
    for (size_t i = 0; i < n; ++i) {
        std::vector<double> cpu, cyc, ratio;
        for (int rep = 0; rep < reps; ++rep) {
            cpu.push_back(samples[i][rep].cpu_ns);
            cyc.push_back(samples[i][rep].cycles);
            ratio.push_back(cost(samples[i][rep], cycles) / cost(samples[first][rep], cycles));
        }
        res.names.push_back(s.contenders[i].name);
        res.roles.push_back(s.contenders[i].what);
        res.rate.push_back(res.amount / (median(cpu) * 1e-9));
        double per_unit = r.how == work::open_close || r.how == work::short_strings
                              ? res.amount
                              : (double)s.text.size();
        res.cycles_per_unit.push_back(cycles ? median(cyc) / per_unit : -1);
        res.ratio.push_back(median(ratio));
    }
    return res;
}

void print_row(const row_result &res) {
    bool per_byte = strcmp(res.unit, "MiB") == 0;
    printf("  %-34s %14s %12s %14s\n", "", per_byte ? "MiB/s" : (std::string(res.unit) + "/s").c_str(),
           per_byte ? "cycles/byte" : "cycles/each", "first is");
    for (size_t i = 0; i < res.names.size(); ++i) {
        char cyc[32] = "n/a";
        if (res.cycles_per_unit[i] >= 0)
            snprintf(cyc, sizeof cyc, "%.2f", res.cycles_per_unit[i]);
        printf("  %-34s %14.1f %12s %13.2fx\n", res.names[i].c_str(), res.rate[i], cyc,
               res.ratio[i]);
    }
}

void print_summary(const std::vector<row_result> &results, bool cycles,
                   const std::vector<std::string> &also) {
    printf("\nSummary: the module against the others, from the same rounds (%s)\n",
           cycles ? "user-space cycles" : "thread CPU time; no cycle counter here");
    printf("| work | module | C library | ICU | module / C library | module / ICU | module / best "
           "widening |");
    for (const std::string &name : also)
        printf(" %s / C library |", name.c_str());
    printf("\n| --- | ---: | ---: | ---: | ---: | ---: | ---: |");
    for (size_t i = 0; i < also.size(); ++i)
        printf(" ---: |");
    printf("\n");
    for (const row_result &res : results) {
        auto find = [&](role w) {
            for (size_t i = 0; i < res.roles.size(); ++i)
                if (res.roles[i] == w)
                    return (int)i;
            return -1;
        };
        int m = find(role::module), l = find(role::libc), u = find(role::icu);
        double best_bound = 0;
        for (size_t i = 0; i < res.roles.size(); ++i)
            if (res.roles[i] == role::bound)
                best_bound = std::max(best_bound, 1 / res.ratio[i]);
        auto rate = [&](int i) {
            char buf[48] = "";
            if (i >= 0) {
                bool per_byte = strcmp(res.unit, "MiB") == 0;
                if (per_byte)
                    snprintf(buf, sizeof buf, "%.0f MiB/s", res.rate[i]);
                else
                    snprintf(buf, sizeof buf, "%.2f M/s", res.rate[i] / 1e6);
            }
            return std::string(buf);
        };
        auto ratio = [&](int i) {
            char buf[16] = "";
            if (i >= 0)
                snprintf(buf, sizeof buf, "%.2fx", res.ratio[i]);
            return std::string(buf);
        };
        char bound[16] = "";
        if (best_bound > 0)
            snprintf(bound, sizeof bound, "%.2fx", 1 / best_bound);
        printf("| %s | %s | %s | %s | %s | %s | %s |", label(*res.r).c_str(), rate(m).c_str(),
               rate(l).c_str(), rate(u).c_str(), ratio(l).c_str(), ratio(u).c_str(), bound);
        // Each other build against the C library: its speed over the C
        // library's, from the same rounds' ratios.
        for (const std::string &name : also) {
            std::string cell;
            for (size_t i = 0; i < res.names.size() && l >= 0; ++i)
                if (res.roles[i] == role::also && res.names[i].rfind(name, 0) == 0 &&
                    cell.empty()) {
                    char buf[16];
                    snprintf(buf, sizeof buf, "%.2fx", res.ratio[l] / res.ratio[i]);
                    cell = buf;
                }
            printf(" %s |", cell.c_str());
        }
        printf("\n");
    }
}

// A private copy of a module file, loaded while the environment forces a CPU
// level: the module picks its level once, when it is loaded.
const module_fns *load_at_level(const std::string &path, const char *level) {
    std::string dir = "/tmp/icv-bench-" + std::to_string(getpid()) + "-" + level;
    mkdir(dir.c_str(), 0700);
    std::string copy = dir + path.substr(path.rfind('/'));
    {
        std::ifstream src(path, std::ios::binary);
        std::ofstream dst(copy, std::ios::binary);
        dst << src.rdbuf();
    }
    setenv("ICV_CPU_LEVEL", level, 1);
    const module_fns *m = module_fns::load(copy);
    unsetenv("ICV_CPU_LEVEL");
    unlink(copy.c_str());
    rmdir(dir.c_str());
    return m;
}


options parse(int argc, char **argv) {
    options o;
    if (argc < 2)
        fail("usage: bench_convert CORPUS_DIR [--reps N] [--only TEXT] [--levels] "
             "[--also NAME=MODULE_DIR]... [--library NAME=BUILD_DIR]...");
    o.corpus_dir = argv[1];
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--reps" && i + 1 < argc)
            o.reps = std::max(1, atoi(argv[++i]));
        else if (a == "--only" && i + 1 < argc)
            o.only = argv[++i];
        else if (a == "--levels")
            o.levels = true;
        else if (a == "--also" && i + 1 < argc && strchr(argv[i + 1], '='))
            o.also.push_back({std::string(argv[i + 1], strchr(argv[i + 1], '=')),
                              strchr(argv[i + 1], '=') + 1}),
                ++i;
        else if (a == "--library" && i + 1 < argc && strchr(argv[i + 1], '='))
            o.libraries.push_back({std::string(argv[i + 1], strchr(argv[i + 1], '=')),
                                   strchr(argv[i + 1], '=') + 1}),
                ++i;
        else
            fail("unknown argument " + a);
    }
    return o;
}

} // namespace

int main(int argc, char **argv) {
    options opt = parse(argc, argv);
    counters pmu;
    fprintf(stderr, "%s\n", pmu.have_cycles() ? "counting user-space cycles"
                                               : "no cycle counter here: thread CPU time");
    for (auto &[name, dir] : opt.libraries) {
        const libicv_fns *l = libicv_fns::load(dir);
        if (!l)
            fail("no " + dir + "/lib/libicv.so");
        LIBRARIES.push_back({name, l});
    }
    std::map<std::string, std::string> corpora;
    std::vector<row_result> results;
    for (const row &r : ROWS) {
        if (!opt.only.empty() && label(r).find(opt.only) == std::string::npos)
            continue;
        std::string file = std::string(r.from) + "%" + r.to + ".so";
        std::vector<module_build> modules;
        if (const module_fns *m = module_fns::load(std::string(ICV_MODULE_DIR) + "/" + file))
            modules.push_back({"module", m});
        if (modules.empty()) {
            fprintf(stderr, "skipping \"%s\": no module %s\n", label(r).c_str(), file.c_str());
            continue;
        }
        for (auto &[name, dir] : opt.also)
            if (const module_fns *m = module_fns::load(dir + "/" + file))
                modules.push_back({name, m});
        // A level this CPU lacks would measure a lower one under its name.
        if (opt.levels && r.how != work::open_close)
            for (int level = 0; level < CPU_LEVEL_COUNT; ++level) {
                const char *name = CPU_LEVEL_NAMES[level];
                if (level <= cpu_level_of_machine())
                    modules.push_back({std::string("module ") + name,
                                       load_at_level(std::string(ICV_MODULE_DIR) + "/" + file,
                                                     name)});
                else
                    fprintf(stderr, "\"%s\", module %s: %s\n", label(r).c_str(), name,
                            cpu_level_missing(level).c_str());
            }

        row_setup s{r, {}, {}, {}, {}};
        if (r.corpus) {
            std::string &euckr = corpora[r.corpus];
            if (euckr.empty() &&
                !read_file(opt.corpus_dir + "/" + r.corpus + ".euckr", &euckr)) {
                fprintf(stderr, "skipping \"%s\": no corpus %s.euckr\n", label(r).c_str(),
                        r.corpus);
                continue;
            }
            s.text = recode(euckr, "EUC-KR", r.from);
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
            s.pieces = cut_strings(s.text, SHORT_STRINGS);
            s.out.assign(4 * 256, '\0');
            add_short_string_contenders(s, modules);
            break;
        case work::open_close:
            add_open_close_contenders(s, modules);
            break;
        }
        results.push_back(run_row(s, pmu, opt.reps));
        print_row(results.back());
        fflush(stdout);
    }
    std::vector<std::string> also;
    for (auto &a : opt.also)
        also.push_back(a.first);
    for (auto &l : opt.libraries)
        also.push_back(l.first);
    print_summary(results, pmu.have_cycles(), also);
    return 0;
}
