// The call-context side of the port and key functions: their port argument,
// and what becomes of a shaping error and of a port name for a server.
#ifndef ZE_PORTCALL_H
#define ZE_PORTCALL_H

#include <cstdint>

#include "callframe.h"
#include "portdriver.h"

namespace ze {

// A port argument: a name (flags bit 3 clear) may be a memory handle and
// must end within its block (else `unterminated`); a number is taken as it
// is. False when a memory-handle argument is none (call error 1).
bool ResolvePortArg(uint32_t flags, const char *port, PortArg &arg, bool &unterminated);

// A shaping error, when there is one, becomes the call error.
inline void SetShapeError(int err)
{
    if (err)
        SetCallError(err);
}

// Server paths send a port name shorter than 512 characters (else error 36).
inline bool ServerNameOk(const PortArg &arg)
{
    return arg.byNumber || CheckStringLength(arg.name, 512) != 0;
}

} // namespace ze

#endif
