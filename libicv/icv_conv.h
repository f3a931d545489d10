#ifndef ICV_CONV_H
#define ICV_CONV_H

// An open conversion: one module, or two chained through UCS-4BE.

#include "icv_stage.h"

struct icv_chain;

struct icv_conv {
    icv_stage first;   // the module of a direct conversion; FROM -> UCS-4BE of a chain
    icv_stage second;  // UCS-4BE -> TO of a chain
    icv_stage shadow;  // a chain's second handle of the first module (icv_chain.h)
    icv_chain *chain;  // null for a direct conversion
    bool broken;       // a module broke its contract: every call is refused
};

#endif
