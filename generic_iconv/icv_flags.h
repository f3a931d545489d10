/*
 * Conversion flags and control request numbers: shared by the modules'
 * interface (generic_iconv.h) and the conversion library (icv.h), so that a
 * program using either names the same bits.  Valid C11 and C++20.
 */
#ifndef ICV_FLAGS_H
#define ICV_FLAGS_H

/* Conversion flags: bits of generic_state.flags.  Other bits are kept but
 * have no effect. */
#define ICVF_SKIP_NUL 0x0001u      /* one-shot conversion: drop NUL characters */
#define ICVF_SUBST_ILLEGAL 0x0002u /* illegal input -> target's replacement */
#define ICVF_DROP_ILLEGAL 0x0100u  /* illegal input -> nothing */
#define ICVF_HEX_ILLEGAL 0x0200u   /* illegal input -> "IL--XX" per byte */
#define ICVF_UNHEX_ILLEGAL 0x0400u /* "IL--XX" in the input -> the raw byte */
#define ICVF_DROP_NONID 0x0800u    /* unrepresentable character -> nothing */
#define ICVF_HEX_NONID 0x1000u     /* unrepresentable character -> "NI--XX" */
#define ICVF_UNHEX_NONID 0x2000u   /* "NI--XX" in the input -> the raw byte */
#define ICVF_TRANSLIT 0x4000u      /* unrepresentable -> transliteration */

/* Request numbers of _icv_iconvctl. */
#define ICVCTL_GET_FLAGS 1
#define ICVCTL_GET_DROP 2
#define ICVCTL_GET_TRANSLIT 3
#define ICVCTL_SET_FLAGS 4
#define ICVCTL_SET_DROP 5
#define ICVCTL_SET_TRANSLIT 6
#define ICVCTL_GET_AUX_WORD 7

#endif
