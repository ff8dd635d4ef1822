// Key functions: the keys on a port, and one key's data, configuration and
// extended information.
#include <cstring>

#include "callframe.h"
#include "locks.h"
#include "memhandles.h"
#include "netside.h"
#include "portcall.h"
#include "portshape.h"
#include "servers.h"
#include "ze_records.h"

using namespace ze;

ZE_API uint32_t ZebListPort2(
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
    uint32_t r = 0;
    if ((!buffer && length) || (!arg.byNumber && !arg.name)) {
        SetCallError(ZEB_ERR_INVALID_PARAM);
    } else if (unterminated) {
        SetCallError(ZEB_ERR_INVALID_PORT);
    } else if (CallOnServer()) {
        if (ServerNameOk(arg)) {
            NetCall c = BeginNetCall();
            r = Network().ListPort(c, arg, buffer, length);
            EndNetCall(c);
        }
    } else {
        int err = 0;
        // The sub-function is taken from the caller's own flags.
        r = ShapeListPort(LocalPorts(), flags, arg, buffer, length, err);
        SetShapeError(err);
    }
    return EndCallLength(r);
}

ZE_API uint32_t ZebListBox2(uint32_t handle, uint32_t flags, const char *port, const ZebSerial *key,
    void *buffer, uint32_t length)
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
    uint32_t keyCapacity = kNoCapacityLimit;
    if (!ResolveMemHandle(&key, &keyCapacity))
        return EndCallLength(0);
    if (length && !ResolveBuffer(buffer, length))
        return EndCallLength(0);
    if (!BeginHandleCall(handle, flags))
        return EndCallLength(0);
    const uint32_t f = gctxCall.effectiveFlags;
    uint32_t r = 0;
    if ((!buffer && length) || (!arg.byNumber && !arg.name) || !key ||
        (keyCapacity != kNoCapacityLimit && keyCapacity < sizeof(ZebSerial))) {
        SetCallError(ZEB_ERR_INVALID_PARAM);
    } else if (unterminated) {
        SetCallError(ZEB_ERR_INVALID_PORT);
    } else if (CallOnServer()) {
        ZebSerial id;
        std::memcpy(&id, key, sizeof id);
        // The caller's request goes along only for sub-function 0x20 and a
        // record of exactly 44 bytes.
        const void *request =
            ((f & ZEB_SUBFUNCTION_MASK) == 0x20 && length == 44) ? buffer : nullptr;
        if (ServerNameOk(arg)) {
            NetCall c = BeginNetCall();
            r = Network().ListBox(c, arg, id, buffer, length, request);
            EndNetCall(c);
        }
    } else {
        ZebSerial id;
        std::memcpy(&id, key, sizeof id);
        int err = 0;
        r = ShapeListBox(LocalPorts(), f, arg, id, buffer, length, err);
        SetShapeError(err);
    }
    return EndCallLength(r);
}
