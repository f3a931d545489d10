/*
 * libicv: character-set conversion through the installed conversion modules,
 * in the calling form of iconv(3).  A program switches from iconv by renaming
 * iconv_open, iconv and iconv_close to icv_open, icv and icv_close.
 *
 * Names are matched without regard to case, through the alias files in the
 * module folder; the target name may carry the suffixes "//IGNORE" and
 * "//TRANSLIT", and the source name "//COMPOSE": EUC-KR, CP949 and
 * ISO-2022-KR text is then read with the eight-byte form of a Hangul
 * syllable (the filler 0xA4D4 and three jamo) composed into the syllable.
 * Every pair is converted by a module of its own.  Valid C11 and C++20;
 * link with -licv.
 */
#ifndef ICV_H
#define ICV_H

#include <stddef.h>

#include "icv_flags.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An open conversion; (icv_t)-1 is the failure value of icv_open. */
typedef struct icv_conv *icv_t;

/* Opens a conversion from FROMCODE to TOCODE (the target first, as in
 * iconv_open).  Returns (icv_t)-1 with errno set on failure:
 *   EINVAL   no such conversion (unknown or invalid name, unknown suffix,
 *            no module for the pair, //COMPOSE on a source without a
 *            composition table);
 *   ELIBBAD  a module exists but is not usable (it cannot be loaded, lacks
 *            an entry point, or its _lib_version is not 1);
 *   ENOMEM   and the errors of the module's own open.
 * icv_last_error() then says why in words. */
icv_t icv_open(const char *tocode, const char *fromcode);

/* Converts as iconv(3) does: as much of *INBUF as fits into *OUTBUF, moving
 * both pointers and counts by whole characters.  Returns the number of
 * non-identical conversions, or (size_t)-1 with errno:
 *   E2BIG   the output room ran out;
 *   EILSEQ  illegal input, or a character the target cannot represent;
 *   EINVAL  the input ends inside a character;
 *   EIO     a module broke its contract (moved a pointer backwards or past
 *           its buffer); the conversion refuses every later call;
 *   EFAULT  a conversion call without an input count or an output buffer;
 *   EBADF   CD is null or (icv_t)-1.
 * On failure *INBUF rests at the start of the character that failed.  A null
 * INBUF (or *INBUF) flushes: pending output and the target's closing bytes
 * are written to *OUTBUF and the conversion returns to its initial state
 * (without an output buffer it only returns to its initial state). */
size_t icv(icv_t cd, char **inbuf, size_t *inbytesleft, char **outbuf,
           size_t *outbytesleft);

/* Closes CD.  Returns 0, or -1 with errno EBADF. */
int icv_close(icv_t cd);

/* Control requests ICVCTL_* on an open conversion, as the modules' control
 * entry point takes them; ARG is the address of an int.  Returns 0, or -1
 * with errno (EBADF, EINVAL for a null ARG, ENOTSUP for an unknown request). */
int icv_ctl(icv_t cd, int request, void *arg);

/* The conversion flags ICVF_* of CD, read or replaced whole.  The suffixes
 * of icv_open set some of them: read them, add bits, and set the result to
 * keep those.  Return 0, or -1 with errno as icv_ctl. */
int icv_get_flags(icv_t cd, unsigned *flags);
int icv_set_flags(icv_t cd, unsigned flags);

/* Calls FN once for each encoding that an installed module reads or writes:
 * NAMES[0] is its canonical name, NAMES[1..COUNT) the aliases that lead to
 * it.  Encodings come in the byte order of their names.  Stops at the first
 * nonzero result of FN.  Returns 0, or -1 with errno (ENOENT: the module
 * folder cannot be read; ENOMEM). */
int icv_list_encodings(int (*fn)(unsigned count, const char *const *names, void *data),
                       void *data);

/* Calls FN once for each pair that icv_open accepts, by canonical names;
 * CHAINED is 0 (every pair is a module of its own; it stays for callers
 * written when pairs could be chained).  Stops at the first nonzero result
 * of FN.  Returns as icv_list_encodings. */
int icv_list_conversions(int (*fn)(const char *from, const char *to, int chained, void *data),
                         void *data);

/* Writes the canonical name that NAME (without suffixes) stands for into
 * BUF.  Returns 0, or -1 with errno: EINVAL for a name that is not valid,
 * ERANGE when BUF is too small.  A valid name that nothing lists comes back
 * as it is. */
int icv_canonical_name(const char *name, char *buf, size_t size);

/* The module folder: DIR for the rest of the process, or the default again
 * for a null DIR.  Returns 0, or -1 with errno EPERM in a set-user-ID or
 * set-group-ID program, which always uses the default; ENAMETOOLONG. */
int icv_set_module_dir(const char *dir);

/* Writes the module folder in use into BUF: the one set with
 * icv_set_module_dir, else $ICV_MODULE_PATH, else the folder the library
 * was installed with.  Returns 0, or -1 with errno ERANGE. */
int icv_get_module_dir(char *buf, size_t size);

/* Why the last failed call of this thread failed, in words; "" when there
 * is nothing to tell. */
const char *icv_last_error(void);

/* For tools and tests that work on one module file. */

/* Opens a conversion through the module file at PATH, checked as icv_open
 * checks the modules it loads. */
icv_t icv_open_module(const char *path);

/* The address of the symbol NAME in the module of a conversion (null for a
 * missing symbol), and that module's own handle. */
void *icv_module_symbol(icv_t cd, const char *name);
void *icv_module_handle(icv_t cd);

#ifdef __cplusplus
}
#endif

#endif
