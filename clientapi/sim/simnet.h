// The simulated network side: the key servers of the world file.
#ifndef ZE_SIM_SIMNET_H
#define ZE_SIM_SIMNET_H

#include "netside.h"

namespace zesim {

ze::NetSide &Network();

} // namespace zesim

#endif
