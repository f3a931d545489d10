// Models of the encodings' readers and writers, written apart from the
// modules, for the tests and the fuzz targets to judge the modules by: a
// reader and a writer per modelled encoding, which compose into a model of
// any pair of them (model_pair), and the facts about an encoding's forms
// that say which round trips give the input back.
//
// Modelled: UTF-8, UCS-4BE, ASCII and the UTF-16 and UTF-32 forms by
// arithmetic, with the signatures a pair of them drops
// (docs/byte-order-marks.md), ISO-2022-KR's shift states and designators
// (its pairs' characters asked of EUC-KR's modules through the host's
// `convert_fn`, one at a time).  An encoding without a model
// gets no reader or writer and default facts, which claim nothing.
#ifndef ENCODING_MODELS_H
#define ENCODING_MODELS_H

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <memory>
#include <string>

#include "registry.h"

namespace ref {

// The encoding whose text is the engine's codes (see registry.h).
constexpr const char *UCS4 = ICV_UCS4_NAME;

// A conversion by a module of the build, flags 0, in one call and a flush:
// false when there is none or it fails.  Models built on another
// encoding's table ask it so.
using convert_fn =
    std::function<bool(const char *from, const char *to, const std::string &in, std::string &out)>;

// What a reader makes of the input at its position.
struct read_step {
    enum kind { character, nothing, illegal, incomplete } what = illegal;
    size_t len = 1;    // bytes it takes (0 for incomplete)
    uint32_t code = 0; // of a character
};

class reader_model {
public:
    virtual ~reader_model() = default;
    // p[0..n), n >= 1.
    virtual read_step read(const unsigned char *p, size_t n) = 0;
};

class writer_model {
public:
    virtual ~writer_model() = default;
    // Appends the form of `code`; false (nothing appended) when it has none.
    virtual bool write(uint32_t code, std::string &out) = 0;
    // What the writer writes at the end of the text (leaving a shift).
    virtual void finish(std::string &) {}
};

std::unique_ptr<reader_model> reader_of(const char *encoding, const convert_fn &convert);
std::unique_ptr<writer_model> writer_of(const char *encoding, const convert_fn &convert);

// The outcome of a conversion: the whole input at once, with a flush.
struct outcome {
    std::string output;
    int err = 0;        // of the call that ended the conversion, 0 for none
    size_t stopped = 0; // input bytes used
    size_t result = 0;  // of a conversion that succeeded: non-identical bytes
    bool operator==(const outcome &o) const {
        return output == o.output && err == o.err && stopped == o.stopped;
    }
};

// FROM -> TO under the flags (the illegal-input and non-identical policies;
// not the restoring ones), from their reader and writer; false when either
// has no model.
bool model_pair(const char *from, const char *to, uint32_t flags, const unsigned char *in,
                size_t n, const convert_fn &convert, outcome &out);

// What is known of an encoding's forms.
struct encoding_facts {
    // Every character of the other encodings has a form in it, so the way
    // there and back gives the input itself.
    bool every_character = false;
    // One text has several byte forms in general (shift states): the way
    // back from it gives an equal text, not the same bytes.
    bool several_forms = false;
    // Whether text in it may hold a character with a second form, which is
    // written back in the other (conservatively: as bytes, wherever they
    // stand); null for none.
    bool (*second_form)(const std::string &text) = nullptr;
    // Whether text in it holds a unit that its reader drops or refuses,
    // though its writer writes it; null for none.
    bool (*unreadable)(const std::string &text) = nullptr;
    // One illegal sequence of whole bytes, in any shift state; "" unknown.
    std::string illegal;
};
const encoding_facts &facts_of(const char *encoding);

inline bool has_second_form(const char *encoding, const std::string &text) {
    const encoding_facts &f = facts_of(encoding);
    return f.second_form && f.second_form(text);
}
inline bool unreadable(const char *encoding, const std::string &text) {
    const encoding_facts &f = facts_of(encoding);
    return f.unreadable && f.unreadable(text);
}

// Whether the first character of the text is U+FEFF, which one pair drops
// as a signature and another keeps (through UCS-4BE, which keeps none, and
// back).  False for an encoding without a model.
bool starts_with_feff(const char *encoding, const std::string &text);

} // namespace ref

#endif
