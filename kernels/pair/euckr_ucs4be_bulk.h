#ifndef EUCKR_UCS4BE_BULK_H
#define EUCKR_UCS4BE_BULK_H

// The bulk step of the loop specialised for EUC-KR -> UCS-4BE: converts runs
// of plain characters (ASCII and mapped pairs) straight from bytes to
// UCS-4BE, exactly as turns of the loop would, and stops in front of the
// first character that needs a turn: a bad or truncated sequence, a pair
// without a value, a NUL in a one-shot conversion, or a character whose
// output does not fit.  Nothing is written for that character or past it.
// There is one kernel per CPU level; the loop picks one when the module is
// loaded.

#include <stddef.h>

struct bulk_span {
    const unsigned char *in;
    const unsigned char *end;
    unsigned char *out;
    size_t room;
    bool stop_at_nul; // a one-shot conversion: a NUL ends the conversion
};

// Every machine: SSE2 on x86-64, plain C++ elsewhere.
void euckr_ucs4be_bulk_baseline(bulk_span &s);
#if defined(__x86_64__)
// x86-64-v3: AVX2, BMI1/2, MOVBE.
void euckr_ucs4be_bulk_v3(bulk_span &s);
// AVX-512 BW and VBMI2.
void euckr_ucs4be_bulk_avx512(bulk_span &s);
#endif

#endif
