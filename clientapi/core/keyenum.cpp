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
    return RunPortCall(
        handle, flags, port, EndCallLength,
        [&] { return !length || ResolveBuffer(buffer, length); }, [&] { return !buffer && length; },
        [&](NetCall &c, const PortArg &arg) { return Network().ListPort(c, arg, buffer, length); },
        [&](PortDriver &drv, const PortArg &arg, int &err) {
            // The sub-function is taken from the caller's own flags.
            return ShapeListPort(drv, flags, arg, buffer, length, err);
        });
}

ZE_API uint32_t ZebListBox2(uint32_t handle, uint32_t flags, const char *port, const ZebSerial *key,
    void *buffer, uint32_t length)
{
    uint32_t keyCapacity = kNoCapacityLimit;
    const auto id = [&] {
        ZebSerial copy;
        std::memcpy(&copy, key, sizeof copy);
        return copy;
    };
    return RunPortCall(
        handle, flags, port, EndCallLength,
        [&] {
            return ResolveMemHandle(&key, &keyCapacity) &&
                (!length || ResolveBuffer(buffer, length));
        },
        [&] {
            return (!buffer && length) || !key ||
                (keyCapacity != kNoCapacityLimit && keyCapacity < sizeof(ZebSerial));
        },
        [&](NetCall &c, const PortArg &arg) {
            // The caller's request goes along only for sub-function 0x20 and a
            // record of exactly 44 bytes.
            const void *request =
                ((gctxCall.effectiveFlags & ZEB_SUBFUNCTION_MASK) == 0x20 && length == 44)
                ? buffer
                : nullptr;
            return Network().ListBox(c, arg, id(), buffer, length, request);
        },
        [&](PortDriver &drv, const PortArg &arg, int &err) {
            return ShapeListBox(drv, gctxCall.effectiveFlags, arg, id(), buffer, length, err);
        });
}
