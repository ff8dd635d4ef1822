// The shaping of port and key answers: what the local paths of the port and
// key functions do with the port driver side. The simulated key servers use
// the same code on their own ports, so both answer in the same shapes.
// Errors go to `err` (0 none); the result is the call's result.
#ifndef ZE_PORTSHAPE_H
#define ZE_PORTSHAPE_H

#include <cstdint>

#include "runtime/portdriver.h"
#include "ze_records.h"

namespace ze {

// A port argument: a name (flags bit 3 clear) may be a memory handle and
// must end within its block (else `unterminated`); a number is taken as it
// is. False when a memory-handle argument is none (call error 1).
bool ResolvePortArg(uint32_t flags, const char *port, PortArg &arg, bool &unterminated);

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
