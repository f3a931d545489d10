/*
 * Small modules of the tests' own, to drive the library's chains and its
 * checks where the real modules never go.  One source, built as several
 * modules by the macros TOY_SOURCE or TOY_TARGET and TOY_FAULT.
 *
 * TOY_SOURCE, toy bytes -> UCS-4BE:
 *   00-7F      the code itself
 *   80-BF xx   a two-byte character, 0x10000 + (lead - 0x80) * 256 + xx;
 *              a lead byte last in the input is incomplete (EINVAL)
 *   FE         two codes: 'e' and U+0301
 *   FD         nothing (like a shift)
 *   FC         nothing, and a state: from here a-z come out as A-Z, until
 *              the next FC or a reset
 *   C0-FB, FF  illegal, one byte: dropped, "?" or "IL--XX" by the flags
 *
 * TOY_TARGET, UCS-4BE -> toy bytes, with a shift state: codes below 0x80
 * are single bytes, 0x10000-0x13FFF two bytes as above, announced by SO
 * (0E) after single bytes and left by SI (0F); a flush writes SI when
 * shifted.  Any other code has no toy character: dropped with
 * ICVF_DROP_NONID (and counted), else EILSEQ.
 *
 * TOY_FAULT: 1 _lib_version 2, 2 no _icv_iconvctl, 3 moves the input
 * pointer before its start, 4 reports more input used than given, 5 moves
 * the output pointer past the end, 6 fails without an errno value, 7 reads
 * a-z as A-Z when given more than 64 bytes of output room, 8 reads a-z as
 * A-Z on every second handle opened.
 *
 * Loading any of them sets the variable ICV_TOY_CONSTRUCTED, for the tests
 * to see whether a module ran before it was refused.
 */
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "icv_flags.h"

#ifndef TOY_FAULT
#define TOY_FAULT 0
#endif

struct toy {
    unsigned flags;
    int shifted; /* the target: after SO; the source: after an odd number of FC */
    int odd;     /* opened second, fourth, ... (TOY_FAULT 8) */
};

static int handles_opened;

__attribute__((constructor)) static void constructed(void) { setenv("ICV_TOY_CONSTRUCTED", "1", 1); }

/* The flags of the last handle opened or changed, for the tests to see
 * what each stage of a chain was given. */
unsigned toy_flags_seen;

const int _lib_version = TOY_FAULT == 1 ? 2 : 1;

void *_icv_open(void) {
    struct toy *t = calloc(1, sizeof *t);
    if (t == NULL) {
        errno = ENOMEM;
        return (void *)-1;
    }
    return t;
}

void *_icv_open_attr(int flags, void *reserved) {
    (void)reserved;
    struct toy *t = _icv_open();
    if (t != (void *)-1) {
        t->flags = toy_flags_seen = (unsigned)flags;
        t->odd = handles_opened++ % 2 == 1;
    }
    return t;
}

void _icv_close(void *cd) { free(cd); }

#ifdef TOY_SOURCE
static void put_code(unsigned char *o, uint32_t c) {
    o[0] = (unsigned char)(c >> 24);
    o[1] = (unsigned char)(c >> 16);
    o[2] = (unsigned char)(c >> 8);
    o[3] = (unsigned char)c;
}

static const char HEX[] = "0123456789ABCDEF";

/* One character: its codes into codes[], the bytes it uses, or 0 with
 * *err set. */
static size_t read_one(struct toy *t, const unsigned char *in, size_t left, size_t room,
                       uint32_t *codes, size_t *n, int *err) {
    unsigned char b = in[0];
    *n = 0;
    if (b < 0x80) {
        int upper = t->shifted != (TOY_FAULT == 8 && t->odd);
        if (TOY_FAULT == 7 && room > 64)
            upper = 1;
        codes[(*n)++] = upper && b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b;
        return 1;
    }
    if (b <= 0xBF) {
        if (left < 2) {
            *err = EINVAL;
            return 0;
        }
        codes[(*n)++] = 0x10000u + ((uint32_t)(b - 0x80) << 8) + in[1];
        return 2;
    }
    if (b == 0xFE) {
        codes[(*n)++] = 'e';
        codes[(*n)++] = 0x301;
        return 1;
    }
    if (b == 0xFD)
        return 1;
    if (b == 0xFC) {
        t->shifted = !t->shifted;
        return 1;
    }
    if (t->flags & ICVF_DROP_ILLEGAL)
        return 1;
    if (t->flags & ICVF_SUBST_ILLEGAL) {
        codes[(*n)++] = '?';
        return 1;
    }
    if (t->flags & ICVF_HEX_ILLEGAL) {
        const char esc[6] = {'I', 'L', '-', '-', HEX[b >> 4], HEX[b & 15]};
        for (int i = 0; i < 6; ++i)
            codes[(*n)++] = (unsigned char)esc[i];
        return 1;
    }
    *err = EILSEQ;
    return 0;
}
#endif

size_t _icv_iconv(void *cd, const char **inbuf, size_t *inbytesleft, char **outbuf,
                  size_t *outbytesleft) {
    struct toy *t = cd;
    if (inbuf == NULL || *inbuf == NULL) {
#ifdef TOY_TARGET
        if (t->shifted && outbuf != NULL && *outbuf != NULL) {
            if (*outbytesleft < 1) {
                errno = E2BIG;
                return (size_t)-1;
            }
            *(*outbuf)++ = 0x0F;
            --*outbytesleft;
        }
#endif
        t->shifted = 0;
        return 0;
    }
    const char *in_start = *inbuf;
    char *out_start = *outbuf;
    size_t in_start_left = *inbytesleft, out_start_left = *outbytesleft;
    const unsigned char *in = (const unsigned char *)in_start;
    unsigned char *out = (unsigned char *)out_start;
    size_t in_left = in_start_left, out_left = out_start_left, count = 0;
    int err = 0;
    while (in_left > 0 && out_left > 0 && err == 0) {
        size_t used, len = 0;
#ifdef TOY_SOURCE
        uint32_t codes[6];
        size_t n;
        used = read_one(t, in, in_left, out_start_left, codes, &n, &err);
        if (used == 0)
            break;
        len = 4 * n;
        if (len > out_left) {
            err = E2BIG;
            break;
        }
        for (size_t i = 0; i < n; ++i)
            put_code(out + 4 * i, codes[i]);
#else
        unsigned char bytes[3];
        if (in_left < 4) {
            err = EINVAL;
            break;
        }
        uint32_t c = (uint32_t)in[0] << 24 | (uint32_t)in[1] << 16 | (uint32_t)in[2] << 8 | in[3];
        used = 4;
        int shift = t->shifted;
        if (c < 0x80) {
            if (shift)
                bytes[len++] = 0x0F;
            bytes[len++] = (unsigned char)c;
            shift = 0;
        } else if (c >= 0x10000 && c < 0x14000) {
            if (!shift)
                bytes[len++] = 0x0E;
            bytes[len++] = (unsigned char)(0x80 + ((c - 0x10000) >> 8));
            bytes[len++] = (unsigned char)c;
            shift = 1;
        } else if (t->flags & ICVF_DROP_NONID) {
            ++count;
        } else {
            err = EILSEQ;
            break;
        }
        if (len > out_left) {
            err = E2BIG;
            break;
        }
        memcpy(out, bytes, len);
        t->shifted = shift;
#endif
        in += used;
        in_left -= used;
        out += len;
        out_left -= len;
    }
    *inbuf = (const char *)in;
    *inbytesleft = in_left;
    *outbuf = (char *)out;
    *outbytesleft = out_left;
#if TOY_FAULT == 3
    *inbuf = in_start - 1;
    *inbytesleft = in_start_left + 1;
#elif TOY_FAULT == 4
    *inbuf = in_start + in_start_left + 1;
    *inbytesleft = 0;
#elif TOY_FAULT == 5
    *outbuf = out_start + out_start_left + 4;
    *outbytesleft = 0;
#elif TOY_FAULT == 6
    errno = 0;
    return (size_t)-1;
#endif
    if (err == 0 && in_left > 0 && out_left == 0)
        err = E2BIG;
    if (err != 0) {
        errno = err;
        return (size_t)-1;
    }
    return count;
}

size_t _icv_iconvstr(const char *inarray, size_t *inlen, char *outarray, size_t *outlen,
                     int flags) {
    void *cd = _icv_open_attr(flags, NULL);
    if (cd == (void *)-1)
        return (size_t)-1;
    size_t r = _icv_iconv(cd, &inarray, inlen, &outarray, outlen);
    _icv_close(cd);
    return r;
}

#if TOY_FAULT != 2
int _icv_iconvctl(void *cd, int request, void *arg) {
    struct toy *t = cd;
    int *v = arg;
    if (cd == NULL || arg == NULL) {
        errno = cd == NULL ? EBADF : EINVAL;
        return -1;
    }
    switch (request) {
    case ICVCTL_GET_FLAGS:
        *v = (int)t->flags;
        return 0;
    case ICVCTL_SET_FLAGS:
        t->flags = toy_flags_seen = (unsigned)*v;
        return 0;
    case ICVCTL_SET_DROP:
        t->flags = *v ? t->flags | ICVF_DROP_ILLEGAL | ICVF_DROP_NONID
                      : t->flags & ~(ICVF_DROP_ILLEGAL | ICVF_DROP_NONID);
        toy_flags_seen = t->flags;
        return 0;
    default:
        errno = ENOTSUP;
        return -1;
    }
}
#endif
