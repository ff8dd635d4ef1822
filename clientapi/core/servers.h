// The facade's end of a request to the network side (servers.cpp).
#ifndef ZE_SERVERS_H
#define ZE_SERVERS_H

#include <cstdint>

#include "netside.h"

namespace ze {

// A request's parameters from the current call context (after BeginHandleCall).
NetCall BeginNetCall();
// The request's error becomes the call error; an accepted request makes the
// call end as accepted, its action receiving the call's outcome.
void EndNetCall(const NetCall &c);
// The 132-byte remote-system record of the call's server, or null when this
// process holds none for it (opened by another process).
const uint8_t *CallRemoteRecord();

} // namespace ze

#endif
