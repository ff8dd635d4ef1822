// Port functions: the port list, a port's configuration, name record and
// item text, and writing its configuration.
#include <cstring>
#include <string>

#include "internal.h"
#include "portshape.h"
#include "runtime/netside.h"
#include "runtime/simstate.h"
#include "ze_records.h"

namespace ze {

uint32_t ShapeEnumPorts(PortDriver &drv, uint32_t flags, char *buffer, uint32_t length, int &err)
{
    switch (flags & 0xF0) {
    case 0x00: {
        if (int e = drv.ListError()) {
            err = e;
            return 0;
        }
        uint64_t total = 0;
        int64_t lastBar = -1;
        for (const zesim::Port &p : drv.Ports()) {
            const uint64_t n = p.name.size();
            total += n;
            if (total < length)
                std::memcpy(buffer + (total - n), p.name.data(), n);
            total += 1;
            if (total < length) {
                buffer[total - 1] = '|';
                lastBar = int64_t(total - 1);
            }
        }
        if (length == 0) {
            err = 5;
            return uint32_t(total + 1);
        }
        // Without any '|' written the list ends at the buffer's start.
        buffer[lastBar >= 0 ? lastBar : 0] = '\0';
        if (length > total)
            return uint32_t(total);
        err = 5;
        return uint32_t(total + 1);
    }
    case 0x10: {
        // The buffer holds the name asked for; unterminated within its length
        // it names no port.
        if (!length || !std::memchr(buffer, 0, length)) {
            err = 3;
            return 0;
        }
        const zesim::Port *found = nullptr;
        if (buffer[0] == '\0' || std::strcmp(buffer, "*") == 0) {
            if (!drv.Ports().empty())
                found = &drv.Ports().front();
        } else {
            uint32_t number = 0;
            if (int e = drv.Parse(buffer, number)) {
                err = e;
                return 0;
            }
            if ((number & 7) == 7) {
                // A group: the first accepted number from its base up to the
                // group number, at most the highest port number.
                const uint32_t last = number < drv.Highest() ? number : drv.Highest();
                for (uint32_t m = number & ~7u; m <= last && !found; ++m)
                    if (drv.Accepts(m))
                        found = drv.Find(m);
            } else {
                found = drv.Find(number);
            }
        }
        if (!found) {
            err = 3;
            return 0;
        }
        const uint32_t n = uint32_t(found->name.size());
        if (length > n)
            std::memcpy(buffer, found->name.c_str(), n + 1);
        return n;
    }
    default:
        err = 4;
        return 0;
    }
}

uint32_t ShapeQueryPort(
    PortDriver &drv, uint32_t flags, const PortArg &port, void *buffer, uint32_t length, int &err)
{
    if (int e = drv.Select(port)) {
        err = e;
        return 0;
    }
    uint8_t *out = static_cast<uint8_t *>(buffer);
    uint32_t r = 0;
    switch (flags & 0xF0) {
    case 0x00: {
        uint8_t config[16];
        if (int e = drv.ReadConfig(config)) {
            err = e;
            break;
        }
        if (length > 16) {
            std::memset(out, 0, length);
            std::memcpy(out, config, 16);
        } else if (length) {
            std::memcpy(out, config, length);
        }
        r = length;
        break;
    }
    case 0x10: {
        std::string name;
        if (int e = drv.Name(name)) {
            err = e;
            break;
        }
        const uint32_t fixed = sizeof(ZebPortName);
        const uint32_t size = fixed + uint32_t(name.size()) + 1;
        if (length >= fixed) {
            std::memset(out, 0, fixed);
            ZeStore32(out, flags & 0x90000u);
            ZeStore32(out + 4, drv.Selected().number);
        }
        if (length < size) {
            err = 5;
            r = size;
            break;
        }
        // The slot holds the name's offset; the caller turns it into an
        // address unless offsets were asked for.
        ZeStore32(out + offsetof(ZebPortName, name), fixed);
        std::memcpy(out + fixed, name.c_str(), name.size() + 1);
        r = size;
        break;
    }
    case 0x20: {
        std::string item;
        if (int e = drv.Item(item)) {
            err = e;
            break;
        }
        const uint32_t n = uint32_t(item.size());
        if (length >= n + 1) {
            std::memcpy(out, item.c_str(), n + 1);
            r = n + 1;
        } else {
            err = 5;
            r = n + 2;
        }
        break;
    }
    default:
        err = 37;
        break;
    }
    if (int e = drv.Close())
        if (!err)
            err = e;
    return r;
}

bool ShapeSetPort(PortDriver &drv, uint32_t flags, const PortArg &port, const void *data,
    uint32_t length, int &err)
{
    if (int e = drv.Select(port)) {
        err = e;
        return false;
    }
    if ((flags & 0xF0) != 0x00) {
        err = 37;
    } else if (length > 16) {
        err = 4;
    } else if (length == 16) {
        err = drv.WriteConfig(static_cast<const uint8_t *>(data));
    } else {
        uint8_t config[16];
        err = drv.ReadConfig(config);
        if (!err) {
            if (length)
                std::memcpy(config, data, length);
            err = drv.WriteConfig(config);
        }
    }
    if (int e = drv.Close())
        if (!err)
            err = e;
    return err == 0;
}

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

bool OnServer()
{
    return (gctxCall.subsystemFlags & 0x82) != 0;
}

// Server paths send a name shorter than 512 characters (else error 36).
bool ServerNameOk(const PortArg &arg)
{
    return arg.byNumber || CheckStringLength(arg.name, 512) != 0;
}

void SetError(int err)
{
    if (err)
        SetCallError(err);
}

} // namespace

ZE_API uint32_t ZebEnumPorts2(uint32_t handle, uint32_t flags, char *buffer, uint32_t length)
{
    ApiFrame frame;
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
        SetCallError(4);
    } else if (OnServer()) {
        if ((f & 0xF0) == 0x10 && (!length || !std::memchr(buffer, 0, length)))
            SetCallError(3);
        else if ((f & 0xF0) != 0x10 || CheckStringLength(buffer, 512) != 0)
            r = net::EnumPorts(buffer, length, (f & 0xF0) == 0x10 ? buffer : nullptr);
    } else {
        PortDriver drv(zesim::Refresh().local);
        int err = 0;
        r = ShapeEnumPorts(drv, f, buffer, length, err);
        SetError(err);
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
        SetCallError(98);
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
    const uint32_t f = gctxCall.effectiveFlags;
    uint32_t r = 0;
    if ((!buffer && length) || (!arg.byNumber && !arg.name)) {
        SetCallError(4);
    } else if (unterminated) {
        SetCallError(3);
    } else if (OnServer()) {
        if (ServerNameOk(arg))
            r = net::QueryPort(arg, buffer, length);
    } else {
        PortDriver drv(zesim::Refresh().local);
        int err = 0;
        r = ShapeQueryPort(drv, f, arg, buffer, length, err);
        SetError(err);
    }
    if ((f & 0xF0) == 0x10 && !(f & ZEB_FLAG_OFFSETS) && CallError() == 0 && r && r <= length)
        OffsetToAddress(static_cast<uint8_t *>(buffer), r);
    return EndCallLength(r);
}

ZE_API ZebBool ZebSetPort2(
    uint32_t handle, uint32_t flags, const char *port, const void *data, uint32_t length)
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
        return EndCallBool();
    uint32_t capacity = kNoCapacityLimit;
    if (!ResolveMemHandle(&data, &capacity))
        return EndCallBool();
    if (!BeginHandleCall(handle, flags))
        return EndCallBool();
    if ((!data && length) || (!arg.byNumber && !arg.name) ||
        (capacity != kNoCapacityLimit && length > capacity)) {
        SetCallError(4);
    } else if (unterminated) {
        SetCallError(3);
    } else if (OnServer()) {
        if (ServerNameOk(arg) && !net::SetPort(arg, data, length) && CallError() == 0)
            SetCallError(4);
    } else {
        PortDriver drv(zesim::Refresh().local);
        int err = 0;
        ShapeSetPort(drv, gctxCall.effectiveFlags, arg, data, length, err);
        SetError(err);
    }
    return EndCallBool();
}
