// Port functions: the port list, a port's configuration, name record and
// item text, and writing its configuration.
#include <cstring>
#include <string>

#include "callframe.h"
#include "locks.h"
#include "memhandles.h"
#include "netside.h"
#include "portshape.h"
#include "ze_records.h"
#include "zebytes.h"

namespace ze {

uint32_t ShapeEnumPorts(PortDriver &drv, uint32_t flags, char *buffer, uint32_t length, int &err)
{
    switch (flags & ZEB_SUBFUNCTION_MASK) {
    case 0x00: {
        if (int e = drv.ListError()) {
            err = e;
            return 0;
        }
        uint64_t total = 0;
        int64_t lastBar = -1;
        for (std::size_t i = 0, count = drv.PortCount(); i < count; ++i) {
            const std::string &name = drv.PortName(i);
            const uint64_t n = name.size();
            total += n;
            if (total < length)
                std::memcpy(buffer + (total - n), name.data(), n);
            total += 1;
            if (total < length) {
                buffer[total - 1] = '|';
                lastBar = int64_t(total - 1);
            }
        }
        if (length == 0) {
            err = ZEB_ERR_AREA_TOO_SMALL;
            return uint32_t(total + 1);
        }
        // Without any '|' written the list ends at the buffer's start.
        buffer[lastBar >= 0 ? lastBar : 0] = '\0';
        if (length > total)
            return uint32_t(total);
        err = ZEB_ERR_AREA_TOO_SMALL;
        return uint32_t(total + 1);
    }
    case 0x10: {
        // The buffer holds the name asked for; unterminated within its length
        // it names no port.
        if (!length || !std::memchr(buffer, 0, length)) {
            err = ZEB_ERR_INVALID_PORT;
            return 0;
        }
        const std::string *found = nullptr;
        if (buffer[0] == '\0' || std::strcmp(buffer, "*") == 0) {
            if (drv.PortCount())
                found = &drv.PortName(0);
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
                        found = drv.NameOf(m);
            } else {
                found = drv.NameOf(number);
            }
        }
        if (!found) {
            err = ZEB_ERR_INVALID_PORT;
            return 0;
        }
        const uint32_t n = uint32_t(found->size());
        if (length > n)
            std::memcpy(buffer, found->c_str(), n + 1);
        return n;
    }
    default:
        err = ZEB_ERR_INVALID_PARAM;
        return 0;
    }
}

int SelectPort(PortDriver &drv, const PortArg &port, uint32_t *selected)
{
    uint32_t number = 0;
    if (port.byNumber) {
        if (port.number > 0xFFFF)
            return ZEB_ERR_INVALID_PARAM;
        number = uint32_t(port.number);
    } else {
        if (!port.name)
            return ZEB_ERR_INVALID_PORT;
        if (int e = drv.Parse(port.name, number))
            return e;
    }
    if (int e = drv.Select(number))
        return e;
    if (selected)
        *selected = number;
    return 0;
}

uint32_t ShapeQueryPort(
    PortDriver &drv, uint32_t flags, const PortArg &port, void *buffer, uint32_t length, int &err)
{
    uint32_t number = 0;
    if (int e = SelectPort(drv, port, &number)) {
        err = e;
        return 0;
    }
    uint8_t *out = static_cast<uint8_t *>(buffer);
    uint32_t r = 0;
    switch (flags & ZEB_SUBFUNCTION_MASK) {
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
            ZeStore32(out, flags & (ZEB_FLAG_OFFSETS | ZEB_FLAG_UNSUPPORTED));
            ZeStore32(out + 4, number);
        }
        if (length < size) {
            err = ZEB_ERR_AREA_TOO_SMALL;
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
            err = ZEB_ERR_AREA_TOO_SMALL;
            r = n + 2;
        }
        break;
    }
    default:
        err = ZEB_ERR_COMMAND;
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
    if (int e = SelectPort(drv, port)) {
        err = e;
        return false;
    }
    if ((flags & ZEB_SUBFUNCTION_MASK) != 0x00) {
        err = ZEB_ERR_COMMAND;
    } else if (length > 16) {
        err = ZEB_ERR_INVALID_PARAM;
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
