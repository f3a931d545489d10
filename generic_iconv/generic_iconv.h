/*
 * Public interface of the generic conversion engine and of the modules built
 * on it.  Valid C11 and C++20.  A module binds two encoding descriptors into
 * a generic_state; the engine drives them and knows no encoding itself.
 */
#ifndef GENERIC_ICONV_H
#define GENERIC_ICONV_H

#include <stddef.h>
#include <stdint.h>

#include "icv_flags.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define ICV_EXPORT __attribute__((visibility("default")))
#else
#define ICV_EXPORT
#endif

/* What the open entry points return on failure. */
#define ICV_FAILURE_HANDLE ((void *)-1)

/* inc: an encoding's own code for one character, in an unsigned 32-bit word. */

/* The inc that stands for "input was used, nothing is to be written". */
#define GENERIC_NO_CHAR 0xFFFFFFFFu

typedef struct generic_state generic_state;

/* One entry of a composition table: codes[0..codes_len) <-> composed. */
typedef struct compose_entry {
    uint32_t codes[4];
    uint32_t codes_len; /* 1..4 */
    uint32_t composed;
} compose_entry;

/* An encoding descriptor: constant, shared by every state that uses it.
 * Optional slots may be null; the engine tests them before each call. */
typedef struct enc_desc {
    /* Written in place of a bad character when this encoding is the target:
     * UCS-4 codes that are also this encoding's incs.  Length in bytes. */
    const uint32_t *non_id_chars;
    size_t non_id_chars_len;
    /* "NI--" and "IL--" as this encoding's incs, to recognise escapes in
     * input of this encoding.  Lengths in bytes (16). */
    const uint32_t *non_id_prefix;
    size_t non_id_prefix_len;
    const uint32_t *illegal_prefix;
    size_t illegal_prefix_len;
    /* 0-15 for an inc that is a hex digit, -1 for anything else.
     * Required when escapes are restored. */
    int (*hex_to_int)(uint32_t inc);
    /* Optional.  Creates the private data when *udata is null (with malloc:
     * the engine frees it with free) and puts it into its initial state.
     * > 0 on success; <= 0 on failure with errno set. */
    int (*init_udata)(void **udata);
    /* Optional.  Checkpoint the private data / return to the checkpoint. */
    void (*save_udata)(void *udata);
    void (*restore_udata)(void *udata);
    /* Required unless from_wchar.  Called with inbytesleft >= 1.  Success:
     * stores the inc (or GENERIC_NO_CHAR), leaves error alone and returns the
     * bytes used (>= 1).  Illegal input: error = EILSEQ, returns the length
     * of the bad sequence.  Input ends inside a character: error = EINVAL,
     * returns 0. */
    int (*read_char)(generic_state *st, const unsigned char *in,
                     size_t inbytesleft, uint32_t *inc);
    /* Required when from_wchar: as read_char, one wide character a unit. */
    int (*read_wchar)(generic_state *st, const unsigned char *in,
                      size_t inbytesleft, uint32_t *inc);
    /* Required unless to_wchar.  Writes one inc, never more than
     * outbytesleft bytes, returns the count written (> 0).  Too little
     * room: writes nothing, error = E2BIG, returns 0. */
    int (*output_char)(generic_state *st, uint32_t inc, unsigned char *out,
                       size_t outbytesleft);
    /* Required when to_wchar: as output_char, one wide character a unit. */
    int (*output_wchar)(generic_state *st, uint32_t inc, unsigned char *out,
                        size_t outbytesleft);
    /* Optional.  Writes the target's closing bytes at a reset; returns the
     * count (>= 0), or writes nothing with error = E2BIG. */
    int (*reset)(generic_state *st, unsigned char *out, size_t outbytesleft);
    /* Required.  Stores the inc's UCS-4 codes and their length in bytes and
     * returns > 0; <= 0 when the inc has no UCS-4 value (illegal input). */
    int (*inc_to_ucs4)(uint32_t *ucs4, size_t *ucs4_len, uint32_t inc);
    /* Required.  Maps one character: the UCS-4 code at ucs4 (ucs4_len, in
     * bytes, is 4: one code) to one target inc, stored at *inc.  Returns 4,
     * the length in bytes of that one inc; <= 0, with nothing stored, when
     * the target has no identical character (a non-identical character).
     * Every caller reads a result > 0 as exactly one inc stored for exactly
     * one code. */
    int (*ucs4_to_inc)(uint32_t *inc, const uint32_t *ucs4, size_t ucs4_len);
} enc_desc;

/* The conversion state: one per handle, allocated zero-filled; the binding
 * sets from_enc and to_enc (and any optional binding fields) before
 * _generic_iconv_open. */
struct generic_state {
    /* errno value of the failure met in the current call, 0 for none; set
     * by the encodings' functions and the engine, turned into errno once at
     * the end of a call. */
    int32_t error;
    /* ICVF_* bits; read afresh at every character, so a change between
     * calls takes effect at the next one. */
    uint32_t flags;
    /* Bytes of non-identical characters met in the current call: the
     * result of a successful call. */
    uint32_t num_non_identical;
    /* Set by a binding: the source is read one wide character (a 32-bit
     * unit) at a time through read_wchar. */
    int from_wchar;
    /* Set by a binding: the target is written through output_wchar. */
    int to_wchar;
    /* The word ICVCTL_GET_AUX_WORD reports; nothing sets it. */
    uint32_t aux_word;
    /* Source and target descriptors, bound before open, never changed. */
    const enc_desc *from_enc;
    const enc_desc *to_enc;
    /* 1 once a hex escape in the input has been turned back into a byte. */
    int unescaped;
    /* "transliterate" of the transliteration library, or null. */
    int (*translit_fn)(uint32_t *buf, size_t *buf_len, const uint32_t *ucs4,
                       size_t ucs4_len);
    /* Set by a binding, optional: source inc -> target inc bypassing UCS-4;
     * returns -1 illegal, 0 non-identical, otherwise one inc stored. */
    int (*direct_fn)(uint32_t *out, uint32_t inc);
    /* Private data of the source and the target, made by their init_udata
     * at open and reset, freed by the engine at close. */
    void *from_enc_udata;
    void *to_enc_udata;
    /* The loaded transliteration library, or null; unloaded at close. */
    void *translit_lib;
    /* The state belongs to a one-shot conversion (_icv_iconvstr): a NUL
     * ends it unless ICVF_SKIP_NUL, and a truncated last character counts
     * as illegal input. */
    int via_iconvstr;
    /* Set by a binding with compose_tbl: 0 matches compositions while
     * reading, 1 expands composed codes while writing, other values
     * neither. */
    int compose_mode;
    /* Set by a binding, optional: the composition table and its length in
     * entries. */
    const compose_entry *compose_tbl;
    uint32_t compose_tbl_len;
    /* Pending codes: source incs consumed but held back because they may
     * still begin a composition; written out by a reset. */
    uint32_t compose_buf[4];
    uint32_t compose_buf_len;
    /* Pending codes: source incs consumed but held back because they may
     * still form a hex escape (four prefix codes, two digits); written out
     * by a reset. */
    uint32_t esc_buf[6];
    int32_t esc_buf_len;
    /* Raw bytes a hex replacement escapes instead of the current
     * character's own bytes, when saved_bytes_len is not 0 (a binding's
     * reader may leave them); cleared after every character written. */
    unsigned char saved_bytes[20];
    uint32_t saved_bytes_len;
    /* Set by a binding: a U+FEFF first in the source's stream (after an
     * open or a reset) is a signature, dropped and not counted. */
    int drop_signature;
    /* The first character of the stream is still to be read. */
    int signature_pending;
};

/* Engine. */
ICV_EXPORT int _generic_iconv_open(generic_state *st);
ICV_EXPORT void _generic_iconv_close(generic_state *st);
ICV_EXPORT size_t _generic_iconv(generic_state *st,
                                 const unsigned char **inbuf,
                                 size_t *inbytesleft, unsigned char **outbuf,
                                 size_t *outbytesleft);

/* Module entry points.  A handle is a generic_state; opening returns
 * (void *)-1 on failure, never null. */
ICV_EXPORT void *_icv_open(void);
ICV_EXPORT void *_icv_open_attr(int flags, void *reserved);
ICV_EXPORT size_t _icv_iconv(void *cd, const char **inbuf,
                             size_t *inbytesleft, char **outbuf,
                             size_t *outbytesleft);
ICV_EXPORT void _icv_close(void *cd);
ICV_EXPORT size_t _icv_iconvstr(const char *inarray, size_t *inlen,
                                char *outarray, size_t *outlen, int flags);
ICV_EXPORT int _icv_iconvctl(void *cd, int request, void *arg);
ICV_EXPORT extern const int _lib_version;

/* Each module also exports the descriptors of its two encodings, declared
 * in the encodings' own headers (euckr_desc, ucs4be_desc, ...). */

#ifdef __cplusplus
}
#endif

#endif
