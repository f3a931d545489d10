/* A plain model of the EUC-KR -> UCS-4BE conversion calls, written apart
 * from the engine, for the tests and fuzz targets to compare the module
 * with.  One character at a time, read straight off the bytes, the mapping
 * looked up in a flat array, the policies written out: no descriptors, no
 * slots, no fast path.  Plain C, so the MemorySanitizer target can use it.
 *
 * The mapping comes from the dump of CPython's codec
 * (generators/data/euc_kr_codec.txt), not from the module's table: the
 * model adds the rows the codec lacks by their documented rules itself, so
 * a fault of the table generator or of the committed table shows as a
 * difference.  The dump itself is checked against the live codec by the
 * test suite. */
#ifndef EUCKR_UCS4BE_MODEL_H
#define EUCKR_UCS4BE_MODEL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The flag bits as the interface documents them. */
#define REF_SKIP_NUL 0x0001u
#define REF_SUBST_ILLEGAL 0x0002u
#define REF_DROP_ILLEGAL 0x0100u
#define REF_HEX_ILLEGAL 0x0200u
#define REF_UNHEX_ILLEGAL 0x0400u
#define REF_DROP_NONID 0x0800u
#define REF_UNHEX_NONID 0x2000u
#define REF_TRANSLIT 0x4000u

/* Reads the dump at `dump_path` and adds the documented rows; 0 on
 * success, -1 (with a message on stderr) when the file is unreadable or
 * holds fewer pairs than the code table has. */
int ref_load_mapping(const char *dump_path);

/* The Unicode value of the two bytes b0 b1 as an EUC-KR character, or 0
 * when they are not one (malformed or unmapped). */
uint32_t ref_pair_value(unsigned b0, unsigned b1);

/* Every mapped pair (b0 << 8 | b1), ascending; returns their number. */
size_t ref_mapped_pairs(const uint16_t **pairs);

/* A handle of the model. */
typedef struct ref_state {
    uint32_t flags;
    int one_shot;               /* as a one-shot conversion's private handle */
    unsigned char pending[6];   /* codes of a possible escape, held across calls */
    int npending;
} ref_state;

void ref_open(ref_state *s, uint32_t flags);

/* One conversion call with input (*in not null).  Returns what the module
 * returns and stores the errno value it leaves in *err. */
size_t ref_iconv(ref_state *s, const unsigned char **in, size_t *in_left, unsigned char **out,
                 size_t *out_left, int *err);

/* A call without input: writes the held codes (when out and *out are not
 * null) and returns to the initial state. */
size_t ref_reset(ref_state *s, unsigned char **out, size_t *out_left, int *err);

/* A control request on a handle, as documented: requests 1-7, -1 with
 * *err EBADF (null handle), EINVAL (null argument) or ENOTSUP. */
int ref_iconvctl(ref_state *s, int request, int *arg, int *err);

/* One whole buffer in one call. */
size_t ref_iconvstr(const unsigned char *in, size_t *in_len, unsigned char *out, size_t *out_len,
                    int flags, int *err);

#ifdef __cplusplus
}
#endif

#endif
