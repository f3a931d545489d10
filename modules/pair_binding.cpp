// The binding of every module, compiled once per pair (see pair_descs.h):
// the pair of descriptors the entry points bind into every handle.  With
// ICV_COMPOSE set to the name of a composition table (compose/), the
// binding of the pair's twin that reads its source with that table.

#define ICV_TRAITS_DESCRIPTOR_ONLY
#include "binding.h"
#include "pair_descs.h"

#if ICV_IDENTITY
const enc_desc icv_identity_target = ICV_TO::desc;
#endif

#if defined(ICV_COMPOSE)
#include "compose_source.h"

#define ICV_COMPOSITION_OF(name) ICV_COMPOSITION_NAME(name)
#define ICV_COMPOSITION_NAME(name) icv_composition_##name

namespace {
const enc_desc COMPOSING_SOURCE = composing_source<ICV_FROM::desc>();
}

const icv_pair icv_module_pair = {&COMPOSING_SOURCE, &ICV_TARGET_DESC,
                                  icv_private_data_fits_room<ICV_FROM::desc>(),
                                  icv_private_data_fits_room<ICV_TO::desc>(),
                                  &ICV_COMPOSITION_OF(ICV_COMPOSE),
                                  icv_drops_signature(ICV_FROM_BOM, ICV_TO_BOM, ICV_IDENTITY)};
#else
const icv_pair icv_module_pair = {&ICV_FROM::desc, &ICV_TARGET_DESC,
                                  icv_private_data_fits_room<ICV_FROM::desc>(),
                                  icv_private_data_fits_room<ICV_TO::desc>(), nullptr,
                                  icv_drops_signature(ICV_FROM_BOM, ICV_TO_BOM, ICV_IDENTITY)};
#endif
