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

ZE_API uint32_t ZebEnumPorts2(uint32_t handle, uint32_t flags, char *buffer, uint32_t length)
{
    ApiFrame frame(kReadsSides);
    if (!frame.held()) {
        FailWithoutLock();
        return 0;
    }
    ResetCallContext();
    if (!ResolveBuffer(buffer, length))
        return EndCallLength(0);
    if (!BeginHandleCall(handle, flags))
        return EndCallLength(0);
    const uint32_t f = gctxCall.effectiveFlags;
    uint32_t r = 0;
    if (!buffer && length) {
        SetCallError(ZEB_ERR_INVALID_PARAM);
    } else if (CallOnServer()) {
        if ((f & ZEB_SUBFUNCTION_MASK) == 0x10 && (!length || !std::memchr(buffer, 0, length)))
            SetCallError(ZEB_ERR_INVALID_PORT);
        else if ((f & ZEB_SUBFUNCTION_MASK) != 0x10 ||
            CheckStringLength(buffer, kMaxServerText) != 0) {
            NetCall c = BeginNetCall();
            r = Network().EnumPorts(c, buffer, length);
            EndNetCall(c);
        }
    } else {
        int err = 0;
        r = ShapeEnumPorts(LocalPorts(), f, buffer, length, err);
        SetShapeError(err);
    }
    return EndCallLength(r);
}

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

ZE_API uint32_t ZebQueryPort2(
    uint32_t handle, uint32_t flags, const char *port, void *buffer, uint32_t length)
{
    ApiFrame frame(kReadsSides);
    if (!frame.held()) {
        FailWithoutLock();
        return 0;
    }
    ResetCallContext();
    PortArg arg;
    bool unterminated = false;
    if (!ResolvePortArg(flags, port, arg, unterminated))
        return EndCallLength(0);
    if (length && !ResolveBuffer(buffer, length))
        return EndCallLength(0);
    if (!BeginHandleCall(handle, flags))
        return EndCallLength(0);
    const uint32_t f = gctxCall.effectiveFlags;
    uint32_t r = 0;
    if ((!buffer && length) || (!arg.byNumber && !arg.name)) {
        SetCallError(ZEB_ERR_INVALID_PARAM);
    } else if (unterminated) {
        SetCallError(ZEB_ERR_INVALID_PORT);
    } else if (CallOnServer()) {
        if (ServerNameOk(arg)) {
            NetCall c = BeginNetCall();
            r = Network().QueryPort(c, arg, buffer, length);
            EndNetCall(c);
        }
    } else {
        int err = 0;
        r = ShapeQueryPort(LocalPorts(), f, arg, buffer, length, err);
        SetShapeError(err);
    }
    // Also for a call a server accepted: its completion holds the address.
    if ((f & ZEB_SUBFUNCTION_MASK) == 0x10 && !(f & ZEB_FLAG_OFFSETS) && CallError() == 0 && r &&
        r <= length)
        OffsetToAddress(static_cast<uint8_t *>(buffer), r);
    return EndCallLength(r);
}

ZE_API ZebBool ZebSetPort2(
    uint32_t handle, uint32_t flags, const char *port, const void *data, uint32_t length)
{
    ApiFrame frame(kReadsSides);
    if (!frame.held()) {
        FailWithoutLock();
        return 0;
    }
    ResetCallContext();
    PortArg arg;
    bool unterminated = false;
    if (!ResolvePortArg(flags, port, arg, unterminated))
        return EndCallBool();
    uint32_t capacity = kNoCapacityLimit;
    if (!ResolveMemHandle(&data, &capacity))
        return EndCallBool();
    if (!BeginHandleCall(handle, flags))
        return EndCallBool();
    if ((!data && length) || (!arg.byNumber && !arg.name) ||
        (capacity != kNoCapacityLimit && length > capacity)) {
        SetCallError(ZEB_ERR_INVALID_PARAM);
    } else if (unterminated) {
        SetCallError(ZEB_ERR_INVALID_PORT);
    } else if (CallOnServer()) {
        if (ServerNameOk(arg)) {
            NetCall c = BeginNetCall();
            if (!Network().SetPort(c, arg, data, length) && c.error == 0)
                c.error = ZEB_ERR_INVALID_PARAM;
            EndNetCall(c);
        }
    } else {
        int err = 0;
        ShapeSetPort(LocalPorts(), gctxCall.effectiveFlags, arg, data, length, err);
        SetShapeError(err);
    }
    return EndCallBool();
}
