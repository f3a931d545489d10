// The time per input byte of each shape of input against that of ASCII,
// for every module of the build: runs of NUL, control characters, short
// lines, and text whose every character changes ISO-2022-KR's shift.
// Shapes of Korean text are set against Korean prose instead.  Each shape is written in UTF-8, turned into the pair's source encoding by
// the C library, and converted by the module in one call (handle kept open,
// output room for all of it); the best of the rounds counts.
//
// usage: bench_shapes MODULE_DIR [--only TEXT] [--mib N] [--reps N]
//   ICV_CPU_LEVEL forces a lower level, as for the modules anywhere.

#include <dirent.h>
#include <dlfcn.h>
#include <iconv.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct module {
    void *(*open)(void);
    size_t (*iconv)(void *, const char **, size_t *, char **, size_t *);
    void (*close)(void *);
};

bool load(const std::string &path, module *m) {
    void *dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl)
        return false;
    *(void **)&m->open = dlsym(dl, "_icv_open");
    *(void **)&m->iconv = dlsym(dl, "_icv_iconv");
    *(void **)&m->close = dlsym(dl, "_icv_close");
    return m->open && m->iconv && m->close;
}

// The C library's name of an encoding, as modules spell it.
std::string libc_name(const std::string &e) { return e == "JOHAB" ? "JOHAB" : e; }

bool to_encoding(const std::string &utf8, const std::string &enc, std::string *out) {
    iconv_t cd = iconv_open(libc_name(enc).c_str(), "UTF-8");
    if (cd == (iconv_t)-1)
        return false;
    out->assign(utf8.size() * 4 + 16, '\0');
    char *in = const_cast<char *>(utf8.data()), *o = out->data();
    size_t il = utf8.size(), ol = out->size();
    size_t r = iconv(cd, &in, &il, &o, &ol);
    size_t r2 = iconv(cd, nullptr, nullptr, &o, &ol);
    iconv_close(cd);
    if (r == (size_t)-1 || r2 == (size_t)-1)
        return false;
    out->resize(out->size() - ol);
    return true;
}

std::string repeat_to(const std::string &piece, size_t size) {
    std::string s;
    s.reserve(size + piece.size());
    while (s.size() < size)
        s += piece;
    return s;
}

struct shape {
    const char *name;
    std::string piece; // UTF-8, repeated
    int base = 0;      // the shape whose time per byte it is set against
};

std::vector<shape> shapes() {
    std::string controls;
    for (int b = 1; b < 0x20; ++b)
        if (b != 0x0E && b != 0x0F && b != 0x1B) // ISO-2022-KR's own
            controls += (char)b;
    return {
        {"ASCII", "The quick brown fox jumps over the lazy dog. 0123456789\n"},
        {"NUL", std::string(64, '\0')},
        {"controls", controls},
        {"short lines", "a\nbc\n\nd e\r\n"},
        {"Hangul prose", "\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4 \xeb\xac\xb8\xec\x9e\xa5\xec\x9d\x80 "
                         "\xea\xb0\x80\xeb\x82\x98\xeb\x8b\xa4\xeb\x9d\xbc. "},
        {"short Hangul lines", "\xea\xb0\x80\n\xeb\x82\x98\xeb\x8b\xa4\n\n", 4},
        {"shift each char", "a\xea\xb0\x80" "b\xeb\x82\x98", 4},
    };
}

double now() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// Seconds per input byte, the best of `reps`.
double measure(const module &m, const std::string &in, std::vector<char> &out, int reps) {
    double best = 1e9;
    for (int r = 0; r < reps; ++r) {
        void *h = m.open();
        const char *ip = in.data();
        size_t il = in.size();
        char *op = out.data();
        size_t ol = out.size();
        double t0 = now();
        size_t rc = m.iconv(h, &ip, &il, &op, &ol);
        double t = now() - t0;
        m.close(h);
        if (rc == (size_t)-1 || il != 0)
            return -1;
        best = std::min(best, t / (double)in.size());
    }
    return best;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_shapes MODULE_DIR [--only TEXT] [--mib N] [--reps N]\n");
        return 2;
    }
    std::string dir = argv[1], only;
    size_t size = 4 << 20;
    int reps = 5;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--only"))
            only = argv[i + 1];
        else if (!strcmp(argv[i], "--mib"))
            size = (size_t)(atof(argv[i + 1]) * (1 << 20));
        else if (!strcmp(argv[i], "--reps"))
            reps = atoi(argv[i + 1]);
    }
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 3 && n.compare(n.size() - 3, 3, ".so") == 0)
                names.push_back(n.substr(0, n.size() - 3));
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    auto sh = shapes();
    std::printf("%-28s", "pair (ns/B; shape/base)");
    for (auto &s : sh)
        std::printf(" %16s", s.name);
    std::printf("\n");
    std::vector<char> out;
    for (auto &n : names) {
        if (!only.empty() && n.find(only) == std::string::npos)
            continue;
        size_t pct = n.find('%');
        std::string from = n.substr(0, pct), to = n.substr(pct + 1);
        module m{};
        if (!load(dir + "/" + n + ".so", &m))
            continue;
        std::printf("%-28s", n.c_str());
        std::vector<double> times;
        for (auto &s : sh) {
            times.push_back(-1);
            std::string in;
            if (!to_encoding(repeat_to(s.piece, size), from, &in)) {
                std::printf(" %16s", "-");
                continue;
            }
            out.resize(in.size() * 8 + 64);
            double t = measure(m, in, out, reps);
            if (t < 0) {
                std::printf(" %16s", "fails");
                continue;
            }
            times.back() = t;
            double base = times[(size_t)s.base];
            char cell[64];
            std::snprintf(cell, sizeof cell, "%.2f; %.1fx", t * 1e9, base > 0 ? t / base : 0.0);
            std::printf(" %16s", cell);
            std::fflush(stdout);
        }
        std::printf("\n");
    }
}
