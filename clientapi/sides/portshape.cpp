// The shaping of port and key answers over a port driver, for the local
// paths and for a network side alike (portshape.h).
#include "portshape.h"

#include <cstring>
#include <string>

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
