// The shaping of port and key answers: what the port and key functions make
// of what a port driver gives back. The local paths use it on the local port
// driver; a network side may use it on a server's own ports, so that both
// answer in the same shapes. Errors go to `err` (0 none); the result is the
// call's result.
#ifndef ZE_PORTSHAPE_H
#define ZE_PORTSHAPE_H

#include <cstdint>

#include "callframe.h"
#include "portdriver.h"
#include "ze_records.h"

namespace ze {

// A port argument: a name (flags bit 3 clear) may be a memory handle and
// must end within its block (else `unterminated`); a number is taken as it
// is. False when a memory-handle argument is none (call error 1).
bool ResolvePortArg(uint32_t flags, const char *port, PortArg &arg, bool &unterminated);

// Selects the port of an argument: a number wider than 16 bits is error 4, a
// name that does not parse error 3; the number goes to *selected.
int SelectPort(PortDriver &drv, const PortArg &port, uint32_t *selected = nullptr);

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

uint32_t ShapeEnumPorts(PortDriver &drv, uint32_t flags, char *buffer, uint32_t length, int &err);
uint32_t ShapeQueryPort(
    PortDriver &drv, uint32_t flags, const PortArg &port, void *buffer, uint32_t length, int &err);
bool ShapeSetPort(PortDriver &drv, uint32_t flags, const PortArg &port, const void *data,
    uint32_t length, int &err);
uint32_t ShapeListPort(
    PortDriver &drv, uint32_t flags, const PortArg &port, void *buffer, uint32_t length, int &err);
uint32_t ShapeListBox(PortDriver &drv, uint32_t flags, const PortArg &port, const ZebSerial &key,
    void *buffer, uint32_t length, int &err);

} // namespace ze

#endif
