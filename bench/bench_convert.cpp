// EUC-KR -> UCS-4BE, side by side: this module (loaded with dlopen as a host
// loads it), the C library's iconv, and ICU.  The same in-memory buffers,
// repetitions interleaved in one process; the ratio table at the end is the
// figure to read.
//
// usage: bench_convert CORPUS_DIR [benchmark flags]

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <iconv.h>
#include <unicode/ucnv.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

struct module_fns {
    void *(*open)(void);
    size_t (*iconv)(void *, const char **, size_t *, char **, size_t *);
    void (*close)(void *);
} mod;

std::map<std::string, std::string> corpora;

void load_module() {
    void *dl = dlopen(ICV_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
        fprintf(stderr, "cannot load %s: %s\n", ICV_MODULE_PATH, dlerror());
        exit(2);
    }
    *(void **)&mod.open = dlsym(dl, "_icv_open");
    *(void **)&mod.iconv = dlsym(dl, "_icv_iconv");
    *(void **)&mod.close = dlsym(dl, "_icv_close");
}

std::string read_file(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        fprintf(stderr, "cannot read %s (make the corpora with bench/gen_corpora.py)\n",
                path.c_str());
        exit(2);
    }
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Each converter turns `in` into UCS-4BE in `out` (room enough) and returns
// the bytes written.
struct module_conv {
    void *cd = mod.open();
    ~module_conv() { mod.close(cd); }
    size_t run(const std::string &in, std::vector<char> &out) {
        const char *p = in.data();
        size_t left = in.size(), room = out.size();
        char *o = out.data();
        if (mod.iconv(cd, &p, &left, &o, &room) == (size_t)-1)
            abort();
        mod.iconv(cd, nullptr, nullptr, &o, &room);
        return out.size() - room;
    }
};

struct libc_conv {
    iconv_t cd = iconv_open("UCS-4BE", "EUC-KR");
    ~libc_conv() { iconv_close(cd); }
    size_t run(const std::string &in, std::vector<char> &out) {
        char *p = const_cast<char *>(in.data());
        size_t left = in.size(), room = out.size();
        char *o = out.data();
        if (iconv(cd, &p, &left, &o, &room) == (size_t)-1)
            abort();
        iconv(cd, nullptr, nullptr, &o, &room);
        return out.size() - room;
    }
};

struct icu_conv {
    UConverter *from = nullptr, *to = nullptr;
    UChar pivot[1024];
    icu_conv() {
        UErrorCode e = U_ZERO_ERROR;
        from = ucnv_open("EUC-KR", &e);
        to = ucnv_open("UTF-32BE", &e);
        if (U_FAILURE(e))
            abort();
    }
    ~icu_conv() {
        ucnv_close(from);
        ucnv_close(to);
    }
    size_t run(const std::string &in, std::vector<char> &out) {
        UErrorCode e = U_ZERO_ERROR;
        const char *p = in.data();
        char *o = out.data();
        UChar *ps = pivot, *pt = pivot;
        ucnv_convertEx(to, from, &o, out.data() + out.size(), &p, in.data() + in.size(), pivot,
                       &ps, &pt, pivot + 1024, true, true, &e);
        if (U_FAILURE(e))
            abort();
        return (size_t)(o - out.data());
    }
};

template <class Conv>
void BM_convert(benchmark::State &state, const std::string *corpus) {
    Conv conv;
    std::vector<char> out(corpus->size() * 4 + 64);
    for (auto _ : state) {
        benchmark::DoNotOptimize(conv.run(*corpus, out));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)corpus->size());
}

template <class Conv>
void BM_open_close(benchmark::State &state) {
    for (auto _ : state) {
        Conv conv;
        benchmark::DoNotOptimize(&conv);
    }
}

// The module must agree with the C library byte for byte on every corpus.
void check_agreement() {
    for (auto &[name, text] : corpora) {
        std::vector<char> a(text.size() * 4 + 64), b(a.size());
        module_conv m;
        libc_conv l;
        size_t na = m.run(text, a), nb = l.run(text, b);
        if (na != nb || memcmp(a.data(), b.data(), na) != 0) {
            fprintf(stderr, "module and C library disagree on %s\n", name.c_str());
            exit(1);
        }
    }
    fprintf(stderr, "module output equals the C library's on all %zu corpora\n", corpora.size());
}

// Prints, after the usual report, MiB/s per corpus and the module's ratios.
class ratio_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "median")
                continue;
            std::string name = r.run_name.function_name; // "<conv>/<corpus>"
            auto it = r.counters.find("bytes_per_second");
            double value = it != r.counters.end() ? it->second.value / (1024.0 * 1024.0)
                                                  : 1e9 / r.GetAdjustedRealTime();
            results_[name] = value;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        printf("\n%-14s %12s %12s %12s %10s %10s\n", "work", "module", "C library", "ICU",
               "vs libc", "vs ICU");
        for (const char *corpus : {"mixed", "hangul", "ascii", "mixed-4KiB", "mixed-64B",
                                   "open+close"}) {
            double m = results_["module/" + std::string(corpus)];
            double l = results_["libc/" + std::string(corpus)];
            double u = results_["icu/" + std::string(corpus)];
            const char *unit = strcmp(corpus, "open+close") == 0 ? "/s" : " MiB/s";
            printf("%-14s %10.1f%s %10.1f%s %10.1f%s %9.2fx %9.2fx\n", corpus, m, unit, l, unit,
                   u, unit, l ? m / l : 0, u ? m / u : 0);
        }
    }

private:
    std::map<std::string, double> results_;
};

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s CORPUS_DIR [benchmark flags]\n", argv[0]);
        return 2;
    }
    std::string dir = argv[1];
    load_module();
    for (const char *name : {"mixed", "hangul", "ascii"})
        corpora[name] = read_file(dir + "/" + name + ".euckr");
    // Small buffers, cut at a character boundary, for per-call overhead.
    for (auto [name, size] : {std::pair{"mixed-4KiB", 4096}, std::pair{"mixed-64B", 64}}) {
        std::string s = corpora["mixed"].substr(0, (size_t)size);
        size_t high = 0;
        while (high < s.size() && (unsigned char)s[s.size() - 1 - high] >= 0x80)
            ++high;
        corpora[name] = s.substr(0, s.size() - high % 2);
    }
    check_agreement();

    for (auto &[name, text] : corpora) {
        benchmark::RegisterBenchmark(("module/" + name).c_str(), BM_convert<module_conv>, &text);
        benchmark::RegisterBenchmark(("libc/" + name).c_str(), BM_convert<libc_conv>, &text);
        benchmark::RegisterBenchmark(("icu/" + name).c_str(), BM_convert<icu_conv>, &text);
    }
    benchmark::RegisterBenchmark("module/open+close", BM_open_close<module_conv>);
    benchmark::RegisterBenchmark("libc/open+close", BM_open_close<libc_conv>);
    benchmark::RegisterBenchmark("icu/open+close", BM_open_close<icu_conv>);

    std::vector<char *> args = {argv[0]};
    std::string reps = "--benchmark_repetitions=5";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    args.push_back(reps.data());
    args.push_back(interleave.data());
    args.push_back(aggregates.data());
    for (int i = 2; i < argc; ++i)
        args.push_back(argv[i]);
    int n = (int)args.size();
    benchmark::Initialize(&n, args.data());
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
