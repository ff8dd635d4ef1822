// The shaping of port and key answers: what the port and key functions make
// of what a port driver gives back. The local paths use it on the local port
// driver; a network side may use it on a server's own ports, so that both
// answer in the same shapes. Errors go to `err` (0 none); the result is the
// call's result.
#ifndef ZE_PORTSHAPE_H
#define ZE_PORTSHAPE_H

#include <cstdint>

#include "portdriver.h"
#include "ze_records.h"

namespace ze {

// Selects the port of an argument: a number wider than 16 bits is error 4,
// `ZEB_ERR_INVALID_PARAM`, a name that does not parse error 3,
// `ZEB_ERR_INVALID_PORT`; the number goes to *selected.
int SelectPort(PortDriver &drv, const PortArg &port, uint32_t *selected = nullptr);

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
