// The device model's built-in English texts: including this header registers them
// during static initialisation, as the foundation's header does with its own.
#ifndef VRN_DEVICEMESSAGES_H
#define VRN_DEVICEMESSAGES_H

#include "vrn/messages.h"

namespace {
struct VrnDeviceCatalogue {
    VrnDeviceCatalogue() { vrn::RegisterDeviceMessages("dkne"); }
};
const VrnDeviceCatalogue vrnDeviceCatalogue;
} // namespace

#endif
