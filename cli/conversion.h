#ifndef ICVCONV_CONVERSION_H
#define ICVCONV_CONVERSION_H

// One conversion of the library, opened by name and closed with the object.

#include <stddef.h>

#include <string>

#include "icv.h"
#include "registry.h"

// The tool reads every text as UCS-4 codes, most significant byte first,
// through the modules to this encoding.
constexpr const char *UCS4_NAME = ICV_UCS4_NAME;

// The library's reason for its last failure; where it could not even say
// (no memory for the words), errno's.
std::string library_error();

class conversion {
public:
    conversion() = default;
    conversion(const conversion &) = delete;
    conversion &operator=(const conversion &) = delete;
    ~conversion();

    // Opens FROM -> TO as icv_open does (names, aliases, suffixes); false
    // with the library's reason in `error`.
    bool open(const std::string &to, const std::string &from, std::string &error);
    bool is_open() const { return cd_ != nullptr; }
    void close();

    // The flags word, read or replaced whole; set only when it changes.
    unsigned flags() const { return flags_; }
    bool set_flags(unsigned flags);

    struct result {
        size_t used = 0;  // input bytes taken
        size_t wrote = 0; // output bytes written
        size_t count = 0; // the call's result: non-identical bytes, when err is 0
        int err = 0;      // errno of a failed call, else 0
    };
    // One call over in[0..n) into out[0..room).
    result convert(const unsigned char *in, size_t n, char *out, size_t room);
    // Writes what the conversion holds back and its closing bytes into
    // out[0..room), and returns it to its initial state.
    result flush(char *out, size_t room);
    // Back to the initial state, writing nothing.
    void reset();

private:
    icv_t cd_ = nullptr;
    unsigned flags_ = 0;
};

#endif
