#ifndef MODULE_REGISTRY_H
#define MODULE_REGISTRY_H

// The modules registered with icv_add_module, as the build lists them in
// the manifest (ICV_MODULE_MANIFEST): each with its builds, its fixtures and
// its corpus, so that a harness written once runs for every module.

#include <stdint.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cpu_level.h"
#include "generic_iconv.h"
#include "module_api.h"

struct registered_module {
    std::string name;          // "<FROM>%<TO>"
    std::string path;          // the module as shipped
    std::string generic_path;  // its twin on the engine's generic loop (the reference)
    std::string fixtures_path; // the fixture texts, as write_fixtures.py writes them
    std::string corpus_path;   // clean text in the source encoding
    std::string from_desc, to_desc; // names of the two exported descriptors
    bool has_loop = false;     // the module names a specialised loop
    std::string loop_id;       // the code its loop is made of ("generic": the engine's)
    // The CPU levels above the baseline its loop has kernels for.
    std::vector<std::string> kernel_levels;
    unsigned kernel_level_bits = 0; // the same levels, as cpu_level.h's bits
    // The lower levels the harnesses run it at: those that change its code,
    // where it brings code (ICV_MODULE_<id>_LEVEL_CODE) that no module before
    // it in the manifest brought at that level.
    std::vector<std::string> lower_level_runs;
    std::vector<std::string> level_code; // those units of code

    // The name as a test name may hold it.
    std::string id() const {
        std::string s;
        for (char c : name)
            s += (std::isalnum((unsigned char)c) ? c : '_');
        return s;
    }
};

inline const std::vector<registered_module> &registered_modules() {
    static const std::vector<registered_module> modules = [] {
        std::vector<registered_module> list;
        std::ifstream f(ICV_MODULE_MANIFEST);
        if (!f) {
            std::fprintf(stderr, "cannot read %s\n", ICV_MODULE_MANIFEST);
            std::abort();
        }
        std::string line;
        while (std::getline(f, line)) {
            std::vector<std::string> fields;
            std::stringstream ss(line);
            for (std::string field; std::getline(ss, field, '\t');)
                fields.push_back(field);
            if (fields.size() != 12) {
                std::fprintf(stderr, "%s: a line of %zu fields\n", ICV_MODULE_MANIFEST,
                             fields.size());
                std::abort();
            }
            registered_module m;
            m.name = fields[0];
            m.path = fields[1];
            m.generic_path = fields[2];
            m.fixtures_path = fields[3];
            m.corpus_path = fields[4];
            m.from_desc = fields[5];
            m.to_desc = fields[6];
            m.has_loop = fields[7] == "1";
            m.loop_id = fields[8];
            std::stringstream levels(fields[9]);
            for (std::string level; std::getline(levels, level, ',');)
                if (level != "-")
                    m.kernel_levels.push_back(level);
            m.kernel_level_bits = cpu_levels_of_list(fields[9]);
            std::stringstream runs(fields[10]);
            for (std::string level; std::getline(runs, level, ',');)
                if (level != "-")
                    m.lower_level_runs.push_back(level);
            std::stringstream units(fields[11]);
            for (std::string unit; std::getline(units, unit, ',');)
                m.level_code.push_back(unit);
            list.push_back(m);
        }
        return list;
    }();
    return modules;
}

// The CPU level the environment forces the loops down to (ICV_CPU_LEVEL), or
// "" for the best the machine has.
inline std::string forced_cpu_level() {
    const char *level = std::getenv("ICV_CPU_LEVEL");
    return level ? level : "";
}

// Whether the harnesses at the best level walk only the modules that bring a
// unit of code (the manifest's level code) no module before them brought:
// ICV_HARNESS_ONCE_PER_CODE set and not "0".  The second compiler's and the
// sanitizers' runs check code, not tables, and one module of each unit shows
// them all of that unit; the first compiler's run walks every module.
inline bool walks_once_per_code() {
    const char *v = std::getenv("ICV_HARNESS_ONCE_PER_CODE");
    return v && *v && std::string(v) != "0";
}

inline bool brings_code_of_its_own(const registered_module &m) {
    static const std::vector<std::string> bringers = [] {
        std::vector<std::string> names, seen;
        for (const registered_module &r : registered_modules()) {
            bool brings = r.level_code.empty();
            for (const std::string &unit : r.level_code)
                if (std::find(seen.begin(), seen.end(), unit) == seen.end()) {
                    seen.push_back(unit);
                    brings = true;
                }
            if (brings)
                names.push_back(r.name);
        }
        return names;
    }();
    return std::find(bringers.begin(), bringers.end(), m.name) != bringers.end();
}

// Whether the module runs at the forced level: the manifest says where a
// lower level changes code of the module that no module before it brings
// (see tests/CMakeLists.txt).  Without a forced level, every module, or
// with ICV_HARNESS_ONCE_PER_CODE those that bring code of their own.
inline bool runs_at_forced_level(const registered_module &m) {
    const std::string level = forced_cpu_level();
    if (level.empty())
        return !walks_once_per_code() || brings_code_of_its_own(m);
    return std::find(m.lower_level_runs.begin(), m.lower_level_runs.end(), level) !=
           m.lower_level_runs.end();
}

inline const registered_module &registered_module_named(const std::string &name) {
    for (const registered_module &m : registered_modules())
        if (m.name == name)
            return m;
    std::fprintf(stderr, "no module %s is registered\n", name.c_str());
    std::abort();
}

struct module_fixtures {
    std::vector<std::string> texts;
    size_t largest_unit = 0; // bounds the bytes one character's conversion writes
    // Runs of plain characters of one kind each, one string per character.
    std::vector<std::vector<std::string>> runs;
};

inline std::string unhex(const std::string &hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += (char)std::stoi(hex.substr(i, 2), nullptr, 16);
    return bytes;
}

inline const module_fixtures &fixtures_of(const registered_module &m) {
    static std::map<std::string, module_fixtures> cache;
    auto it = cache.find(m.name);
    if (it != cache.end())
        return it->second;
    module_fixtures fx;
    std::ifstream f(m.fixtures_path);
    std::string line;
    while (std::getline(f, line)) {
        if (line.rfind("largest ", 0) == 0) {
            fx.largest_unit = std::stoul(line.substr(8));
            continue;
        }
        if (line.rfind("run ", 0) == 0) {
            std::vector<std::string> run;
            std::stringstream words(line.substr(4));
            for (std::string word; words >> word;)
                run.push_back(unhex(word));
            fx.runs.push_back(run);
            continue;
        }
        fx.texts.push_back(unhex(line));
    }
    if (fx.texts.empty()) {
        std::fprintf(stderr, "%s: no fixtures in %s\n", m.name.c_str(), m.fixtures_path.c_str());
        std::abort();
    }
    return cache[m.name] = fx;
}

inline std::string corpus_of(const registered_module &m) {
    std::ifstream f(m.corpus_path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The further corpora of a module with a loop of its own, beside its corpus:
// "hangul" (Hangul syllables only) and "ascii".
inline std::string corpus_of(const registered_module &m, const std::string &kind) {
    std::string path = m.corpus_path;
    path.insert(path.rfind(".corpus"), "." + kind);
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The flag sets every fixture text is run under: the illegal-input and
// restoring policies, and the non-identical ones for targets that lack
// characters.
inline const std::vector<uint32_t> &fixture_flag_sets() {
    static const std::vector<uint32_t> sets = {
        0,
        ICVF_DROP_ILLEGAL,
        ICVF_SUBST_ILLEGAL,
        ICVF_HEX_ILLEGAL,
        ICVF_UNHEX_ILLEGAL,
        ICVF_UNHEX_NONID,
        ICVF_UNHEX_ILLEGAL | ICVF_UNHEX_NONID,
        ICVF_HEX_ILLEGAL | ICVF_UNHEX_ILLEGAL,
        ICVF_SUBST_ILLEGAL | ICVF_UNHEX_ILLEGAL | ICVF_UNHEX_NONID,
        ICVF_DROP_ILLEGAL | ICVF_UNHEX_NONID,
        ICVF_DROP_NONID,
        ICVF_HEX_NONID | ICVF_HEX_ILLEGAL,
        ICVF_HEX_NONID | ICVF_UNHEX_NONID,
    };
    return sets;
}

// One build of a registered module: the module as shipped, or its twin on
// the generic loop (listed only for modules with a loop of their own).
struct module_build {
    const registered_module *module;
    bool generic;
    const char *path() const {
        return generic ? module->generic_path.c_str() : module->path.c_str();
    }
    std::string id() const { return module->id() + (generic ? "_generic" : ""); }
    // Loaded once per build and kept for the program's life.
    const module_api &api() const {
        static std::map<std::string, module_api> loaded;
        auto it = loaded.find(path());
        if (it == loaded.end())
            it = loaded.emplace(path(), module_api::load(path())).first;
        return it->second;
    }
    friend void PrintTo(const module_build &b, std::ostream *os) { *os << b.id(); }
    // The CPU levels of the kernels this build runs.
    unsigned kernel_levels() const { return generic ? 0 : module->kernel_level_bits; }
};

// Every build of every module (at a forced CPU level, the shipped builds
// that it changes).
inline std::vector<module_build> module_builds() {
    std::vector<module_build> builds;
    for (const registered_module &m : registered_modules()) {
        if (!runs_at_forced_level(m))
            continue;
        builds.push_back({&m, false});
        // The generic loop reads no CPU level.
        if (m.has_loop && forced_cpu_level().empty())
            builds.push_back({&m, true});
    }
    return builds;
}

// The modules as shipped, one build each (at a forced CPU level, those it
// changes).
inline std::vector<module_build> module_list() {
    std::vector<module_build> list;
    for (const registered_module &m : registered_modules())
        if (runs_at_forced_level(m))
            list.push_back({&m, false});
    return list;
}

// One module as shipped per loop: the first registered of each loop id.
// What a thread test under TSan checks is the shared code (the engine, the
// encodings' tables, the loop and its choice of kernel), which modules of
// one loop share.
inline std::vector<module_build> one_module_per_loop() {
    std::vector<module_build> list;
    std::vector<std::string> seen;
    for (const registered_module &m : registered_modules()) {
        if (std::find(seen.begin(), seen.end(), m.loop_id) != seen.end())
            continue;
        seen.push_back(m.loop_id);
        list.push_back({&m, false});
    }
    return list;
}

inline std::string build_test_name(const testing::TestParamInfo<module_build> &info) {
    return info.param.id();
}

#endif
