#include "euckr_ucs4be_model.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

/* Pairs of the KS X 1001 code table that the codec decodes. */
#define CODEC_PAIRS 8225

static uint16_t value_of[256 * 256]; /* b0 << 8 | b1 -> Unicode, 0 = none */
static uint16_t mapped[256 * 256];
static size_t mapped_count;

int ref_load_mapping(const char *dump_path) {
    FILE *f = fopen(dump_path, "r");
    if (!f) {
        fprintf(stderr, "reference model: cannot read %s\n", dump_path);
        return -1;
    }
    memset(value_of, 0, sizeof value_of);
    char line[256];
    size_t from_codec = 0;
    while (fgets(line, sizeof line, f)) {
        unsigned code, value;
        if (line[0] == '#')
            continue;
        if (sscanf(line, "0x%X 0x%X", &code, &value) != 2 || code > 0xFFFF || value > 0xFFFF) {
            fprintf(stderr, "reference model: bad line in %s: %s", dump_path, line);
            fclose(f);
            return -1;
        }
        value_of[code] = (uint16_t)value;
        ++from_codec;
    }
    fclose(f);
    if (from_codec < CODEC_PAIRS) {
        fprintf(stderr, "reference model: %zu pairs in %s\n", from_codec, dump_path);
        return -1;
    }
    /* The rows the codec leaves out. */
    value_of[0xA4D4] = 0x3164; /* Hangul filler, an ordinary pair here */
    for (unsigned cell = 0xA1; cell <= 0xFE; ++cell) {
        value_of[0xC900 | cell] = (uint16_t)(0xF700 + cell - 0xA1); /* user-defined */
        value_of[0xFE00 | cell] = (uint16_t)(0xF75E + cell - 0xA1);
    }
    /* Five Hangul syllables in the user-defined row 0xC9. */
    value_of[0xC9FA] = 0xB894;
    value_of[0xC9FB] = 0xC330;
    value_of[0xC9FC] = 0xC3BC;
    value_of[0xC9FD] = 0xC4D4;
    value_of[0xC9FE] = 0xCB2C;
    mapped_count = 0;
    for (unsigned code = 0; code < 0x10000; ++code)
        if (value_of[code])
            mapped[mapped_count++] = (uint16_t)code;
    return 0;
}

uint32_t ref_pair_value(unsigned b0, unsigned b1) {
    if (b0 < 0xA1 || b0 > 0xFE || b1 < 0xA1 || b1 > 0xFE)
        return 0;
    return value_of[b0 << 8 | b1];
}

size_t ref_mapped_pairs(const uint16_t **pairs) {
    *pairs = mapped;
    return mapped_count;
}

void ref_open(ref_state *s, uint32_t flags) {
    memset(s, 0, sizeof *s);
    s->flags = flags;
}

/* What one step of a call writes, whole or not at all. */
typedef struct unit {
    unsigned char bytes[64];
    size_t len;
} unit;

/* UCS-4BE: four bytes, most significant first. */
static void put_code(unsigned char *at, uint32_t code) {
    at[0] = (unsigned char)(code >> 24);
    at[1] = (unsigned char)(code >> 16);
    at[2] = (unsigned char)(code >> 8);
    at[3] = (unsigned char)code;
}

static void add_code(unit *u, uint32_t code) {
    put_code(u->bytes + u->len, code);
    u->len += 4;
}

static void add_text(unit *u, const char *text) {
    for (; *text; ++text)
        add_code(u, (unsigned char)*text);
}

/* Illegal input: 0 when no flag deals with it. */
static int illegal(uint32_t flags, const unsigned char *bytes, size_t n, unit *u) {
    static const char digits[] = "0123456789ABCDEF";
    if (flags & REF_DROP_ILLEGAL)
        return 1;
    if (flags & REF_SUBST_ILLEGAL) {
        add_text(u, "?");
        return 1;
    }
    if (flags & REF_HEX_ILLEGAL) {
        for (size_t i = 0; i < n; ++i) {
            char escape[7] = {'I', 'L', '-', '-', digits[bytes[i] >> 4], digits[bytes[i] & 15], 0};
            add_text(u, escape);
        }
        return 1;
    }
    return 0;
}

static int is_hex_digit(unsigned c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

static unsigned hex_value(unsigned c) {
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

/* The prefix an escape beginning with `first` has under these flags. */
static const char *prefix_for(uint32_t flags, unsigned first) {
    if ((flags & REF_UNHEX_ILLEGAL) && first == 'I')
        return "IL--";
    if ((flags & REF_UNHEX_NONID) && first == 'N')
        return "NI--";
    return NULL;
}

/* Whether codes[0..n) may be the start of an escape. */
static int may_begin_escape(uint32_t flags, const unsigned char *codes, int n) {
    const char *prefix = n ? prefix_for(flags, codes[0]) : "";
    if (!prefix)
        return 0;
    for (int i = 0; i < n; ++i)
        if (i < 4 ? codes[i] != (unsigned char)prefix[i] : !is_hex_digit(codes[i]))
            return 0;
    return 1;
}

enum escape_step { NOT_AN_ESCAPE, STEP_DONE, INPUT_HELD, CUT_SHORT, NO_ROOM };

/* With an unhex flag set, each step first looks for an escape in the held
 * codes followed by the input.  The held codes count as text that came
 * before the input, so where calls end changes nothing: when they turn out
 * not to be an escape, those up to the next code that may begin one are
 * written (one step), the rest stay held.  Input that ends inside a
 * character after some codes of a possible escape holds them too, and the
 * call fails there as for any cut character: what the caller brings next
 * decides. */
static enum escape_step escape(ref_state *s, const unsigned char **p, size_t *left,
                               unsigned char **o, size_t *room) {
    unsigned char codes[6];
    int n = s->npending;
    memcpy(codes, s->pending, (size_t)n);
    size_t used = 0;
    while (n < 6 && used < *left) {
        if ((*p)[used] >= 0x80) {
            if (n > 0 && used + 1 == *left) {
                memcpy(s->pending, codes, (size_t)n);
                s->npending = n;
                *p += used;
                *left -= used;
                return CUT_SHORT;
            }
            break;
        }
        codes[n] = (*p)[used];
        if (!may_begin_escape(s->flags, codes, n + 1))
            break;
        ++n;
        ++used;
    }
    if (n == 6) {
        *(*o)++ = (unsigned char)(hex_value(codes[4]) << 4 | hex_value(codes[5]));
        --*room;
        *p += used;
        *left -= used;
        s->npending = 0;
        return STEP_DONE;
    }
    if (used == *left) { /* the input ends inside a possible escape */
        memcpy(s->pending, codes, (size_t)n);
        s->npending = n;
        *p += used;
        *left = 0;
        return INPUT_HELD;
    }
    if (s->npending == 0)
        return NOT_AN_ESCAPE;
    int cut = 1;
    while (cut < s->npending && !may_begin_escape(s->flags, s->pending + cut, s->npending - cut))
        ++cut;
    if ((size_t)cut * 4 > *room)
        return NO_ROOM;
    for (int i = 0; i < cut; ++i) {
        put_code(*o, s->pending[i]);
        *o += 4;
        *room -= 4;
    }
    s->npending -= cut;
    memmove(s->pending, s->pending + cut, (size_t)s->npending);
    return STEP_DONE;
}

size_t ref_iconv(ref_state *s, const unsigned char **in, size_t *in_left, unsigned char **out,
                 size_t *out_left, int *err) {
    *err = 0;
    if (*in_left == 0)
        return 0; /* nothing to convert: the output arguments are not needed */
    const unsigned char *p = *in;
    size_t left = *in_left;
    unsigned char *o = *out;
    size_t room = *out_left;
    int error = 0;
    if (s->npending && !(s->flags & (REF_UNHEX_ILLEGAL | REF_UNHEX_NONID))) {
        /* Held codes whose restoring flags have been cleared since are text
         * that stood before this input: written first, all or nothing. */
        if ((size_t)s->npending * 4 > room) {
            *err = E2BIG;
            return (size_t)-1;
        }
        for (int i = 0; i < s->npending; ++i) {
            put_code(o, s->pending[i]);
            o += 4;
            room -= 4;
        }
        s->npending = 0;
    }
    while (left > 0 && room > 0) {
        if (s->flags & (REF_UNHEX_ILLEGAL | REF_UNHEX_NONID)) {
            enum escape_step step = escape(s, &p, &left, &o, &room);
            if (step == STEP_DONE)
                continue;
            if (step == INPUT_HELD)
                break;
            if (step == CUT_SHORT) {
                error = EINVAL;
                break;
            }
            if (step == NO_ROOM) {
                error = E2BIG;
                break;
            }
        }
        unit u = {{0}, 0};
        size_t used;
        unsigned b0 = p[0];
        if (b0 < 0x80) {
            used = 1;
            if (b0 == 0 && s->one_shot) {
                if (!(s->flags & REF_SKIP_NUL))
                    break; /* a one-shot conversion ends in front of a NUL */
            } else {
                add_code(&u, b0);
            }
        } else if (left == 1) {
            /* Input that ends inside a character: the caller may bring the
             * rest, except in a one-shot conversion, where it is illegal. */
            if (!s->one_shot || !illegal(s->flags, p, 0, &u)) {
                error = EINVAL;
                break;
            }
            used = 1;
        } else {
            used = 2;
            uint32_t value = ref_pair_value(b0, p[1]);
            if (value) {
                add_code(&u, value);
            } else if (!illegal(s->flags, p, 2, &u)) {
                error = EILSEQ;
                break;
            }
        }
        if (u.len > room) {
            error = E2BIG;
            break;
        }
        memcpy(o, u.bytes, u.len);
        o += u.len;
        room -= u.len;
        p += used;
        left -= used;
    }
    *in = p;
    *in_left = left;
    *out = o;
    *out_left = room;
    if (!error && left > 0 && room == 0)
        error = E2BIG;
    *err = error;
    return error ? (size_t)-1 : 0;
}

size_t ref_reset(ref_state *s, unsigned char **out, size_t *out_left, int *err) {
    *err = 0;
    if (out && *out && s->npending) {
        if ((size_t)s->npending * 4 > *out_left) {
            *err = E2BIG;
            return (size_t)-1;
        }
        for (int i = 0; i < s->npending; ++i) {
            put_code(*out, s->pending[i]);
            *out += 4;
            *out_left -= 4;
        }
        s->npending = 0;
    }
    return 0;
}

int ref_iconvctl(ref_state *s, int request, int *arg, int *err) {
    const uint32_t drop = REF_DROP_ILLEGAL | REF_DROP_NONID;
    *err = 0;
    if (s == NULL)
        *err = EBADF;
    else if (arg == NULL)
        *err = EINVAL;
    else if (request < 1 || request > 7)
        *err = ENOTSUP;
    if (*err)
        return -1;
    switch (request) {
    case 1: /* get the flags */
        *arg = (int)s->flags;
        break;
    case 2: /* are bad characters dropped */
        *arg = (s->flags & drop) != 0;
        break;
    case 3: /* is transliteration asked for */
        *arg = (s->flags & REF_TRANSLIT) != 0;
        break;
    case 4: /* set the flags */
        s->flags = (uint32_t)*arg;
        break;
    case 5: /* drop bad characters, or not */
        s->flags = *arg ? s->flags | drop : s->flags & ~drop;
        break;
    case 6: /* transliterate, or not */
        s->flags = *arg ? s->flags | REF_TRANSLIT : s->flags & ~REF_TRANSLIT;
        break;
    case 7: /* the auxiliary word, never set here */
        *arg = 0;
        break;
    }
    return 0;
}

size_t ref_iconvstr(const unsigned char *in, size_t *in_len, unsigned char *out, size_t *out_len,
                    int flags, int *err) {
    ref_state s;
    ref_open(&s, (uint32_t)flags & (REF_SKIP_NUL | REF_SUBST_ILLEGAL));
    s.one_shot = 1;
    *err = 0;
    if (in == NULL)
        return 0; /* no input: the call is a reset */
    return ref_iconv(&s, &in, in_len, &out, out_len, err);
}
