#ifndef ICV_CONV_H
#define ICV_CONV_H

// An open conversion: the module of its pair.

#include "icv_stage.h"

struct icv_conv {
    icv_stage module;
    bool broken; // the module broke its contract: every call is refused
};

#endif
