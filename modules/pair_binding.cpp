// The binding of every module, compiled once per pair (see pair_descs.h):
// the pair of descriptors the entry points bind into every handle.

#define ICV_TRAITS_DESCRIPTOR_ONLY
#include "binding.h"
#include "pair_descs.h"

#if ICV_IDENTITY
const enc_desc icv_identity_target = ICV_TO::desc;
#endif

const icv_pair icv_module_pair = {&ICV_FROM::desc, &ICV_TARGET_DESC,
                                  icv_private_data_fits_room<ICV_FROM::desc>(),
                                  icv_private_data_fits_room<ICV_TO::desc>(),
                                  icv_drops_signature(ICV_FROM_BOM, ICV_TO_BOM, ICV_IDENTITY)};
