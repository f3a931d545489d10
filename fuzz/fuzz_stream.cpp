// Fuzzes icvconv's streaming loop.  Leading bytes choose the policy, the
// restore flags and the sizes that successive reads return; the rest is the
// input.  The output must equal what the module writes when it converts the
// whole input in one call under the same flags.

#include <dirent.h>
#include <dlfcn.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "converter.h"
#include "fuzz_support.h"
#include "icv.h"

namespace {

// The module on the whole input at once, plus what the tool writes for an
// incomplete character at the end.
std::string reference(const unsigned char *data, size_t size, illegal_policy policy,
                      uint32_t unhex) {
    uint32_t flags = unhex | (policy == illegal_policy::drop    ? ICVF_DROP_ILLEGAL
                              : policy == illegal_policy::subst ? ICVF_SUBST_ILLEGAL
                              : policy == illegal_policy::hex   ? ICVF_HEX_ILLEGAL
                                                                : 0);
    void *cd = _icv_open_attr((int)flags, nullptr);
    std::string out(size * 48 + 64, '\0');
    const char *in = reinterpret_cast<const char *>(data);
    size_t left = size;
    char *o = out.data();
    size_t room = out.size();
    size_t r = _icv_iconv(cd, &in, &left, &o, &room);
    int err = errno;
    std::string tail;
    if (r == (size_t)-1 && err == EINVAL) {
        if (policy == illegal_policy::subst)
            tail = std::string("\0\0\0?", 4);
        for (size_t i = 0; policy == illegal_policy::hex && i < left; ++i) {
            char esc[8];
            snprintf(esc, sizeof esc, "IL--%02X", (unsigned char)in[i]);
            for (const char *c = esc; *c; ++c)
                tail += std::string("\0\0\0", 3) + *c;
        }
    }
    bool stopped = r == (size_t)-1 && err == EILSEQ;
    if (!stopped)
        _icv_iconv(cd, nullptr, nullptr, &o, &room);
    _icv_close(cd);
    out.resize(out.size() - room);
    return out + tail;
}

} // namespace

// Keeps every module of the library's folder loaded for the whole run: the
// tool opens some only for a moment (to learn a few characters' bytes),
// and coverage counters must not go away with a module.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    char dir[4096];
    FUZZ_CHECK(icv_get_module_dir(dir, sizeof dir) == 0);
    DIR *d = opendir(dir);
    FUZZ_CHECK(d != nullptr);
    while (struct dirent *e = readdir(d)) {
        size_t n = strlen(e->d_name);
        if (n > 3 && strcmp(e->d_name + n - 3, ".so") == 0) {
            std::string path = std::string(dir) + "/" + e->d_name;
            FUZZ_CHECK(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) != nullptr);
        }
    }
    closedir(d);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static FILE *quiet = fopen("/dev/null", "w");
    fuzz_input f{data, size};
    unsigned choice = f.take(0) & 15;
    // One converter for each choice, kept: opening goes through the module
    // folder, and a module unloaded would take its coverage counters along.
    static options opts[16];
    static converter *convs[16];
    options &opt = opts[choice];
    if (!convs[choice]) {
        opt.from = "EUC-KR";
        opt.to = "UCS-4BE";
        opt.illegal = static_cast<illegal_policy>(choice % 4);
        opt.unhex = choice & 4;
        opt.unhex_nonid = choice & 8;
        opt.silent = true;
        convs[choice] = new converter(opt, nullptr);
        convs[choice]->set_messages(quiet);
        std::string error;
        FUZZ_CHECK(convs[choice]->open(error));
    }
    size_t steps[4];
    for (size_t &s : steps)
        s = 1 + f.take(0) * 7;

    int fd = memfd_create("icvconv-fuzz", 0);
    FUZZ_CHECK(fd >= 0);
    {
        // The tool's converter goes through the library and the built
        // modules; the reference is the module linked in.
        output_sink sink;
        sink.use_fd(fd, "output");
        converter &conv = *convs[choice];
        conv.set_sink(&sink);
        size_t pos = 0, k = 0;
        read_fn reader = [&](unsigned char *buf, size_t n) -> ssize_t {
            size_t take = std::min({n, steps[k++ % 4], f.size - pos});
            memcpy(buf, f.data + pos, take);
            pos += take;
            return (ssize_t)take;
        };
        conv.convert(reader, "input", 0, false);
        conv.set_sink(nullptr);
    }
    off_t len = lseek(fd, 0, SEEK_CUR);
    std::string got((size_t)len, '\0');
    FUZZ_CHECK(pread(fd, got.data(), got.size(), 0) == len);
    close(fd);
    uint32_t unhex = (opt.unhex ? ICVF_UNHEX_ILLEGAL : 0) | (opt.unhex_nonid ? ICVF_UNHEX_NONID : 0);
    FUZZ_CHECK(got == reference(f.data, f.size, opt.illegal, unhex));
    return 0;
}
