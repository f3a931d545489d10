#ifndef ICVCONV_TARGET_H
#define ICVCONV_TARGET_H

// What the target encoding makes of UCS-4 codes, asked of UCS-4BE -> TO:
// which codes it has no form for, and the bytes it writes for a few codes
// where the main conversion cannot write them itself (the stand-in for an
// incomplete last character, U+FFFD for --illegal=replace).

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "conversion.h"

class target_writer {
public:
    // TO by its canonical name.
    bool open(const std::string &to, std::string &error);
    // How many of the codes in ucs4[0..n) (UCS-4BE, whole codes) the target
    // has no form for.
    size_t missing(const unsigned char *ucs4, size_t n);
    size_t missing(const uint32_t *codes, size_t n);
    // The bytes the target writes for the codes under `flags`, closing
    // bytes included, from its initial state.
    std::string bytes_of(const std::vector<uint32_t> &codes, unsigned flags);

private:
    // A code that UCS-4BE -> TO cannot take even alone, asked as the one
    // character of ICV_EVERY_SCALAR_NAME -> TO: true if TO has no form for it.
    bool lacks_alone(const unsigned char *ucs4);

    conversion cd_;
    conversion scalar_cd_; // opened when first needed
    bool scalar_tried_ = false;
    std::string to_;
    // UCS-4BE's reader drops every U+FEFF, so UCS-4BE -> TO cannot tell
    // whether TO has one: an encoding into which a signature is dropped
    // (the registry's column "bom") lacks it.  (UCS-4BE is one, but lacks
    // nothing: nothing asks about a conversion to it.)
    bool lacks_feff_ = false;
    std::vector<char> out_;
    std::vector<unsigned char> in_;
};

// The codes as UCS-4BE bytes.
std::vector<unsigned char> ucs4be_bytes(const uint32_t *codes, size_t n);

#endif
