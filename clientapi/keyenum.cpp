// Key functions: the keys on a port, and one key's data, configuration and
// extended information.
#include <cstring>
#include <vector>

#include "internal.h"
#include "portshape.h"
#include "runtime/netside.h"
#include "runtime/simstate.h"
#include "ze_records.h"

namespace ze {

uint32_t ShapeListPort(
    PortDriver &drv, uint32_t flags, const PortArg &port, void *buffer, uint32_t length, int &err)
{
    if ((flags & 0xF0) != 0x00) {
        err = 37;
        return 0;
    }
    if (int e = drv.Select(port)) {
        err = e;
        return 0;
    }
    std::vector<ZebSerial> keys;
    err = drv.ListKeys(keys);
    const uint32_t n = uint32_t(keys.size());
    const uint32_t size = 8 + 8 * n;
    uint8_t *out = static_cast<uint8_t *>(buffer);
    if (length > 8) {
        ZeStore32(out, 0);
        ZeStore16(out + 4, uint16_t(n));
        ZeStore16(out + 6, 0);
        const uint32_t fit = length < size ? (length - 8) / 8 : n;
        if (fit)
            std::memcpy(out + 8, keys.data(), std::size_t(fit) * 8);
        if (length < size)
            err = 5;
        else if (err == 8)
            err = 0; // an empty port is no failure
    } else if (length == 8) {
        // Literal: even an empty port, whose answer is exactly 8, reports 5.
        // Only the flags word and the count are written here.
        ZeStore32(out, 0);
        ZeStore16(out + 4, uint16_t(n));
        err = 5;
    } else {
        err = 5;
    }
    if (int e = drv.Close())
        if (!err)
            err = e;
    return size;
}

uint32_t ShapeListBox(PortDriver &drv, uint32_t flags, const PortArg &port, const ZebSerial &id,
    void *buffer, uint32_t length, int &err)
{
    if (int e = drv.Select(port)) {
        err = e;
        return 0;
    }
    uint8_t *out = static_cast<uint8_t *>(buffer);
    const uint32_t sub = flags & 0xF0;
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
            err = 11;
        minimum = 44;
        break;
    }
    default:
        err = 37;
        break;
    }
    zesim::Key *key = nullptr;
    if (err) {
    } else if (length < minimum) {
        err = 5;
        r = minimum;
    } else if (int e = drv.FindKey(id, key)) {
        err = e;
    } else if (int e2 = drv.ReadBlock(*key, sub)) {
        err = e2;
    } else if (sub == 0x00) {
        std::memset(out, 0, 208);
        ZeStore16(out + 4, key->version);
        uint16_t stored = 0;
        for (std::size_t slot = 0; slot < zesim::kEntrySlots; ++slot) {
            ZebBoxEntry e;
            if (!PortDriver::DecodeEntry(*key, slot, e))
                continue;
            std::memcpy(out + 8 + 20 * stored, &e, sizeof e);
            ++stored;
        }
        ZeStore16(out + 6, stored);
        r = 208;
    } else if (sub == 0x10) {
        std::memset(out, 0, 16);
        ZeStore16(out + 4, key->version);
        ZeStore32(out + 8, key->word1);
        ZeStore32(out + 12, key->word2);
        r = 16;
        if (length >= 20) {
            ZeStore16(out + 16, key->cfg16);
            ZeStore16(out + 18, key->cfg18);
            r = 20;
        }
    } else {
        // The key answers the request (value << 1 | flag bit 0, and the two
        // words with bit 0) with two status bytes and 32 bytes; the simulated
        // key's answer is fixed by the world file.
        if (key->status[0] || key->status[1]) {
            err = PortDriver::StatusError(key->status);
        } else {
            std::memcpy(out + 12, key->answer, 32);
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
    ApiFrame frame;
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
        SetCallError(4);
    } else if (unterminated) {
        SetCallError(3);
    } else if (gctxCall.subsystemFlags & 0x82) {
        if (arg.byNumber || CheckStringLength(arg.name, 512) != 0)
            r = net::ListPort(arg, buffer, length);
    } else {
        PortDriver drv(zesim::Refresh().local);
        int err = 0;
        // The sub-function is taken from the caller's own flags.
        r = ShapeListPort(drv, flags, arg, buffer, length, err);
        if (err)
            SetCallError(err);
    }
    return EndCallLength(r);
}

ZE_API uint32_t ZebListBox2(uint32_t handle, uint32_t flags, const char *port, const ZebSerial *key,
    void *buffer, uint32_t length)
{
    ApiFrame frame;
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
        SetCallError(4);
    } else if (unterminated) {
        SetCallError(3);
    } else if (gctxCall.subsystemFlags & 0x82) {
        ZebSerial id;
        std::memcpy(&id, key, sizeof id);
        // The caller's request goes along only for sub-function 0x20 and a
        // record of exactly 44 bytes.
        const void *request = ((f & 0xF0) == 0x20 && length == 44) ? buffer : nullptr;
        if (arg.byNumber || CheckStringLength(arg.name, 512) != 0)
            r = net::ListBox(arg, id, buffer, length, request);
    } else {
        ZebSerial id;
        std::memcpy(&id, key, sizeof id);
        PortDriver drv(zesim::Refresh().local);
        int err = 0;
        r = ShapeListBox(drv, f, arg, id, buffer, length, err);
        if (err)
            SetCallError(err);
    }
    return EndCallLength(r);
}
