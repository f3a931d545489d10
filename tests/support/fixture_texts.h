#ifndef FIXTURE_TEXTS_H
#define FIXTURE_TEXTS_H

// Short texts that mix everything a conversion can meet: Korean, ASCII, NUL,
// illegal pairs, unmapped pairs, lone lead bytes, escapes whole and cut.

#include <stdint.h>

#include <string>
#include <vector>

#include "generic_iconv.h"

inline const std::vector<std::string> &fixture_texts() {
    static const std::vector<std::string> texts = {
        "\xC7\xD1\xB1\xB9\xBE\xEE text",                     // 한국어 text
        "A\xB0\x41" "B\xFF\xA1" "C",                         // illegal pairs
        "x\xA2\xE8y\xAD\xA1z",                               // unmapped pairs
        "a\0b\xB0\xA1\0",                                    // NUL characters
        "IL--B0 \xB0\xA1 NI--41 IL--4",                      // escapes whole and cut
        "NI--IL--41I",                                       // escape after a false start
        "\xC9\xA1\xC9\xFA\xFE\xFE\xA4\xD4\xA1\xA1",         // user-defined rows, filler
        "abc\xB0",                                           // lone lead byte at the end
        "\x80\x41\xA0\xA1\xFE\xFF",                          // bad leads swallowing trails
        std::string(40, 'a') + "\xB0\xA1" + std::string(20, 'b') + "IL--c3",
    };
    return texts;
}

// The flag sets worth running each text under.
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
    };
    return sets;
}

#endif
