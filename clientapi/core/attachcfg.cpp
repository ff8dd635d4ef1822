// Port functions: the port list, a port's configuration, name record and
// item text, and writing its configuration.
#include <cstring>
#include <string>

#include "callframe.h"
#include "locks.h"
#include "memhandles.h"
#include "netside.h"
#include "portcall.h"
#include "portshape.h"
#include "servers.h"
#include "ze_records.h"
#include "zebytes.h"

namespace ze {

bool ResolvePortArg(uint32_t flags, const char *port, PortArg &arg, bool &unterminated)
{
    unterminated = false;
    if (flags & ZEB_FLAG_BY_NUMBER) {
        arg.byNumber = true;
        arg.number = uint64_t(reinterpret_cast<uintptr_t>(port));
        return true;
    }
    uint32_t capacity = kNoCapacityLimit;
    if (!ResolveMemHandle(&port, &capacity))
        return false;
    if (port && capacity != kNoCapacityLimit && !std::memchr(port, 0, capacity))
        unterminated = true;
    arg.name = port;
    return true;
}

} // namespace ze

using namespace ze;

namespace {

// A name record answered with its name's offset becomes one with the name's
// address, after the offset was checked against the answer.
void OffsetToAddress(uint8_t *buffer, uint32_t result)
{
    const uint32_t fixed = sizeof(ZebPortName);
    const uint32_t off = ZeLoad32(buffer + offsetof(ZebPortName, name));
    if (off < fixed || off >= result || !std::memchr(buffer + off, 0, result - off)) {
        SetCallError(ZEB_ERR_NET_RECEIVE);
        return;
    }
    const char *name = reinterpret_cast<const char *>(buffer + off);
    std::memcpy(buffer + offsetof(ZebPortName, name), &name, sizeof name);
    ZeStore32(buffer, ZeLoad32(buffer) & ~ZEB_FLAG_OFFSETS);
}

} // namespace

ZE_API uint32_t ZebEnumPorts2(uint32_t handle, uint32_t flags, char *buffer, uint32_t length)
{
    // Sub-function 0x10 names a port in the buffer: a server gets it only
    // terminated within the length and shorter than kMaxServerText.
    const auto namesPort = [] { return (gctxCall.effectiveFlags & ZEB_SUBFUNCTION_MASK) == 0x10; };
    return RunOnPorts(
        handle, flags, EndCallLength, [&] { return ResolveBuffer(buffer, length); },
        [&] { return !buffer && length ? int(ZEB_ERR_INVALID_PARAM) : 0; },
        [&] {
            if (!namesPort())
                return true;
            if (!length || !std::memchr(buffer, 0, length)) {
                SetCallError(ZEB_ERR_INVALID_PORT);
                return false;
            }
            return CheckStringLength(buffer, kMaxServerText) != 0;
        },
        [&](NetCall &c) { return Network().EnumPorts(c, buffer, length); },
        [&](PortDriver &drv, int &err) {
            return ShapeEnumPorts(drv, gctxCall.effectiveFlags, buffer, length, err);
        });
}

ZE_API uint32_t ZebQueryPort2(
    uint32_t handle, uint32_t flags, const char *port, void *buffer, uint32_t length)
{
    return RunPortCall(
        handle, flags, port,
        [&](uint32_t r) {
            // Also for a call a server accepted: its completion holds the address.
            const uint32_t f = gctxCall.effectiveFlags;
            if ((f & ZEB_SUBFUNCTION_MASK) == 0x10 && !(f & ZEB_FLAG_OFFSETS) && CallError() == 0 &&
                r && r <= length)
                OffsetToAddress(static_cast<uint8_t *>(buffer), r);
            return EndCallLength(r);
        },
        [&] { return !length || ResolveBuffer(buffer, length); }, [&] { return !buffer && length; },
        [&](NetCall &c, const PortArg &arg) { return Network().QueryPort(c, arg, buffer, length); },
        [&](PortDriver &drv, const PortArg &arg, int &err) {
            return ShapeQueryPort(drv, gctxCall.effectiveFlags, arg, buffer, length, err);
        });
}

ZE_API ZebBool ZebSetPort2(
    uint32_t handle, uint32_t flags, const char *port, const void *data, uint32_t length)
{
    uint32_t capacity = kNoCapacityLimit;
    return RunPortCall(
        handle, flags, port, [](uint32_t) { return EndCallBool(); },
        [&] { return ResolveMemHandle(&data, &capacity); },
        [&] { return (!data && length) || (capacity != kNoCapacityLimit && length > capacity); },
        [&](NetCall &c, const PortArg &arg) {
            if (!Network().SetPort(c, arg, data, length) && c.error == 0)
                c.error = ZEB_ERR_INVALID_PARAM;
            return 0u;
        },
        [&](PortDriver &drv, const PortArg &arg, int &err) {
            ShapeSetPort(drv, gctxCall.effectiveFlags, arg, data, length, err);
            return 0u;
        });
}
