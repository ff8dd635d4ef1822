// Key functions: the keys on a port, and one key's data, configuration and
// extended information.
#include <cstring>

#include "callframe.h"
#include "locks.h"
#include "memhandles.h"
#include "netside.h"
#include "portshape.h"
#include "ze_records.h"
#include "zebytes.h"

namespace ze {

uint32_t ShapeListPort(
    PortDriver &drv, uint32_t flags, const PortArg &port, void *buffer, uint32_t length, int &err)
{
    if ((flags & ZEB_SUBFUNCTION_MASK) != 0x00) {
        err = ZEB_ERR_COMMAND;
        return 0;
    }
    if (int e = SelectPort(drv, port)) {
        err = e;
        return 0;
    }
    uint8_t *out = static_cast<uint8_t *>(buffer);
    // The identities go straight behind the list's 8-byte head, as many as fit.
    std::size_t count = 0;
    err = drv.ListKeys(length > 8 ? out + 8 : nullptr, length > 8 ? (length - 8) / 8 : 0, count);
    const uint32_t n = uint32_t(count);
    const uint32_t size = 8 + 8 * n;
    if (length > 8) {
        ZeStore32(out, 0);
        ZeStore16(out + 4, uint16_t(n));
        ZeStore16(out + 6, 0);
        if (length < size)
            err = ZEB_ERR_AREA_TOO_SMALL;
        else if (err == int(ZEB_ERR_NO_KEY))
            err = 0; // an empty port is no failure
    } else if (length == 8) {
        // Literal: even an empty port, whose answer is exactly 8, reports 5.
        // Only the flags word and the count are written here.
        ZeStore32(out, 0);
        ZeStore16(out + 4, uint16_t(n));
        err = ZEB_ERR_AREA_TOO_SMALL;
    } else {
        err = ZEB_ERR_AREA_TOO_SMALL;
    }
    if (int e = drv.Close())
        if (!err)
            err = e;
    return size;
}

namespace {

// A key's status bytes: the first that is set, an error when 128 or more.
int StatusError(const uint8_t status[2])
{
    const uint8_t s = status[0] ? status[0] : status[1];
    return s >= 128 ? int(s) : 0;
}

} // namespace

uint32_t ShapeListBox(PortDriver &drv, uint32_t flags, const PortArg &port, const ZebSerial &id,
    void *buffer, uint32_t length, int &err)
{
    if (int e = SelectPort(drv, port)) {
        err = e;
        return 0;
    }
    uint8_t *out = static_cast<uint8_t *>(buffer);
    const uint32_t sub = flags & ZEB_SUBFUNCTION_MASK;
    uint32_t r = 0;
    uint32_t minimum = 0;
    switch (sub) {
    case 0x00:
        minimum = 208;
        break;
    case 0x10:
        minimum = 16;
        break;
    case 0x20: {
        const uint32_t value = drv.KeyValue(id);
        if (value < 6 || value > 127)
            err = ZEB_ERR_NOT_SUPPORTED;
        minimum = 44;
        break;
    }
    default:
        err = ZEB_ERR_COMMAND;
        break;
    }
    KeyBlock key;
    if (err) {
    } else if (length < minimum) {
        err = ZEB_ERR_AREA_TOO_SMALL;
        r = minimum;
    } else if (int e = drv.ReadKey(id, sub, key)) {
        err = e;
    } else if (sub == 0x00) {
        std::memset(out, 0, 208);
        ZeStore16(out + 4, key.version);
        std::memcpy(out + 8, key.entries, sizeof(ZebBoxEntry) * key.entryCount);
        ZeStore16(out + 6, key.entryCount);
        r = 208;
    } else if (sub == 0x10) {
        std::memset(out, 0, 16);
        ZeStore16(out + 4, key.version);
        ZeStore32(out + 8, key.word1);
        ZeStore32(out + 12, key.word2);
        r = 16;
        if (length >= 20) {
            ZeStore16(out + 16, key.cfg16);
            ZeStore16(out + 18, key.cfg18);
            r = 20;
        }
    } else {
        // The key answers the request (value << 1 | flag bit 0, and the two
        // words with bit 0) with two status bytes and 32 bytes.
        if (key.status[0] || key.status[1]) {
            err = StatusError(key.status);
        } else {
            std::memcpy(out + 12, key.answer, 32);
            r = 44;
        }
    }
    if (int e = drv.Close())
        if (!err)
            err = e;
    return r;
}

} // namespace ze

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
