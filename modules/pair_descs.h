#ifndef PAIR_DESCS_H
#define PAIR_DESCS_H

// The two encodings of a generated module, named by CMake: ICV_FROM and
// ICV_TO are their traits (encoding_traits.h), in the headers
// ICV_FROM_TRAITS_H and ICV_TO_TRAITS_H.  ICV_TARGET_DESC is the target's
// descriptor: for a pair of one encoding with itself (ICV_IDENTITY) a second
// object with the same contents, since with one descriptor as source and
// target the engine writes each character it reads without mapping it, so
// that the module would check only the byte structure, where the target
// half should refuse what has no character.

#include ICV_FROM_TRAITS_H
#include ICV_TO_TRAITS_H

#if ICV_IDENTITY
extern const enc_desc icv_identity_target;
#define ICV_TARGET_DESC icv_identity_target
#else
#define ICV_TARGET_DESC ICV_TO::desc
#endif

#endif
