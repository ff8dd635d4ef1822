// The simulated network side: key servers from the world file. A server's
// ports and keys answer through the port driver over its own port set, shaped
// by the facade's own shaping code, so that both answer in the same shapes.
#include "simnet.h"

#include <cstring>

#include "portshape.h"
#include "simports.h"
#include "simstate.h"
#include "upcase.h"
#include "zebytes.h"

namespace zesim {

namespace {

using ze::NetCall;
using ze::PortArg;

// The subsystem record names its server by a hash of the upper-cased name
// and the name's first 16 bytes, so that every process (of either build)
// finds the server behind a handle in the shared table.
uint32_t NameHash(const std::string &name)
{
    uint32_t h = 2166136261u;
    for (char c : name)
        h = (h ^ uint8_t(ze::AsciiUpper(c))) * 16777619u;
    return h;
}

bool RecordNames(const SubSystemRecord &rec, const std::string &name)
{
    if (rec.reserved12 != NameHash(name))
        return false;
    const std::size_t n = name.size() < 16 ? name.size() : 16;
    for (std::size_t i = 0; i < n; ++i)
        if (ze::AsciiUpper(char(rec.networkData[i])) != ze::AsciiUpper(name[i]))
            return false;
    return n == 16 || rec.networkData[n] == 0;
}

// The server of the call, with the world read again when changed; null with
// the call's error set.
Server *CallServer(NetCall &c)
{
    World &w = Current();
    if (!w.network) {
        c.error = w.networkError;
        return nullptr;
    }
    for (Server &s : w.servers)
        if (RecordNames(c.record, s.name)) {
            if (s.failCall) {
                c.error = s.failCall;
                return nullptr;
            }
            return &s;
        }
    c.error = ZEB_ERR_SERVER_UNKNOWN;
    return nullptr;
}

// A server marked async accepts an asynchronous call and completes it
// later; what the request returns is then its completion's answer.
template<typename T> T Complete(const Server &s, NetCall &c, T r)
{
    if (s.async && c.async)
        c.accepted = true;
    return r;
}

bool Fails(NetCall &c, int fault)
{
    if (fault)
        c.error = fault;
    return fault != 0;
}

class SimNetSide : public ze::NetSide {
public:
    bool ServerList(bool addresses, bool zelan, std::string &list, int &error) override
    {
        World &w = Current();
        list.clear();
        if (!w.network) {
            error = w.networkError;
            return false;
        }
        if (!zelan) {
            error = ZEB_ERR_NO_NETWORK;
            return false;
        }
        for (std::size_t i = 0; i < w.servers.size(); ++i) {
            if (i)
                list += '|';
            const Server &s = w.servers[i];
            // A server without an address is reached by its name.
            list += (addresses && !s.address.empty()) ? s.address : s.name;
        }
        return true;
    }

    int Open(const char *, const char *server, ze::ServerOpening &out) override
    {
        World &w = Current();
        if (!w.network)
            return w.networkError;
        const Server *found = nullptr;
        for (const Server &s : w.servers)
            if (SameName(s.name, server) || (!s.address.empty() && SameName(s.address, server))) {
                found = &s;
                break;
            }
        if (!found)
            return ZEB_ERR_SERVER_UNKNOWN;
        if (found->failOpen)
            return found->failOpen;
        out.optionBits = found->options;
        out.defaultFlags = found->defaultFlags;
        out.nameStamp = NameHash(found->name);
        std::memset(out.networkData, 0, sizeof out.networkData);
        std::memcpy(out.networkData, found->name.data(),
            found->name.size() < sizeof out.networkData ? found->name.size()
                                                        : sizeof out.networkData);
        static_assert(sizeof out.remote == sizeof found->remote, "remote record");
        std::memcpy(out.remote, found->remote, sizeof out.remote);
        return 0;
    }

    uint32_t EnumPorts(NetCall &c, char *buffer, uint32_t length) override
    {
        Server *s = CallServer(c);
        if (!s)
            return 0;
        SimPortDriver drv(s->ports);
        return Complete(*s, c, ze::ShapeEnumPorts(drv, c.flags, buffer, length, c.error));
    }

    uint32_t QueryPort(NetCall &c, const PortArg &port, void *buffer, uint32_t length) override
    {
        Server *s = CallServer(c);
        if (!s)
            return 0;
        SimPortDriver drv(s->ports);
        const uint32_t r = ze::ShapeQueryPort(drv, c.flags, port, buffer, length, c.error);
        // A faulty server: the name's offset points behind the answer.
        if (s->badNameOffset && !c.error && (c.flags & ZEB_SUBFUNCTION_MASK) == 0x10 && r <= length)
            ZeStore32(static_cast<uint8_t *>(buffer) + offsetof(ZebPortName, name), r);
        return Complete(*s, c, r);
    }

    bool SetPort(NetCall &c, const PortArg &port, const void *data, uint32_t length) override
    {
        Server *s = CallServer(c);
        if (!s)
            return false;
        SimPortDriver drv(s->ports);
        return Complete(*s, c, ze::ShapeSetPort(drv, c.flags, port, data, length, c.error));
    }

    uint32_t ListPort(NetCall &c, const PortArg &port, void *buffer, uint32_t length) override
    {
        Server *s = CallServer(c);
        if (!s)
            return 0;
        SimPortDriver drv(s->ports);
        return Complete(*s, c, ze::ShapeListPort(drv, c.flags, port, buffer, length, c.error));
    }

    uint32_t ListBox(NetCall &c, const PortArg &port, const ZebSerial &key, void *buffer,
        uint32_t length, const void *) override
    {
        Server *s = CallServer(c);
        if (!s)
            return 0;
        SimPortDriver drv(s->ports);
        return Complete(*s, c, ze::ShapeListBox(drv, c.flags, port, key, buffer, length, c.error));
    }

    uint32_t QuerySystem(NetCall &c, void *buffer, uint32_t length) override
    {
        Server *s = CallServer(c);
        if (!s || Fails(c, s->failSystem))
            return 0;
        const uint32_t fixed = sizeof(ZebSystem);
        const uint32_t need = fixed + uint32_t(s->system.size()) + 1;
        uint8_t *out = static_cast<uint8_t *>(buffer);
        if (!out || length < fixed)
            return need;
        for (int i = 0; i < 6; ++i)
            ZeStore16(out + offsetof(ZebSystem, value39) + 2 * i, s->systemWords[i]);
        if (length < need)
            return need;
        std::memcpy(out + fixed, s->system.c_str(), s->system.size() + 1);
        if (c.flags & ZEB_FLAG_OFFSETS) {
            std::memset(out + offsetof(ZebSystem, name), 0, sizeof(void *));
            ZeStore32(out + offsetof(ZebSystem, name), fixed);
            ZeStore32(out, ZeLoad32(out) | ZEB_FLAG_OFFSETS);
        } else {
            const char *name = reinterpret_cast<const char *>(out + fixed);
            std::memcpy(out + offsetof(ZebSystem, name), &name, sizeof name);
        }
        return need;
    }

    bool QueryAddress(NetCall &c, std::string &address) override
    {
        Server *s = CallServer(c);
        if (!s || Fails(c, s->failAddress))
            return false;
        address = s->address;
        return true;
    }

    bool QueryInfo(NetCall &c, uint8_t out[32]) override
    {
        Server *s = CallServer(c);
        if (!s || Fails(c, s->failInfo))
            return false;
        std::memcpy(out, s->driverVersion, 16);
        std::memcpy(out + 16, s->serverVersion, 16);
        return Complete(*s, c, true);
    }

    uint32_t VersionWord(NetCall &c) override
    {
        Server *s = CallServer(c);
        if (!s || Fails(c, s->failVersion))
            return 0;
        return s->versionWord;
    }

    bool Control(NetCall &c, uint32_t, uint32_t, const void *, uint32_t) override
    {
        Server *s = CallServer(c);
        if (!s || Fails(c, s->failControl))
            return false;
        return Complete(*s, c, true);
    }

    void ClearConfigMark() override { ForceReload(); }

    uint32_t QueryNet(NetCall &c, ze::NetQueryKind kind, uint32_t selector1, uint32_t selector2,
        void *buffer, uint32_t length) override
    {
        Server *s = CallServer(c);
        if (!s || Fails(c, s->failNet))
            return 0;
        const uint32_t sub = c.flags & ZEB_SUBFUNCTION_MASK;
        std::string key;
        switch (kind) {
        case ze::kNetServer:
            key = "server." + std::to_string(sub);
            break;
        case ze::kNetCluster:
            key = "cluster." + std::to_string(sub) + "." + std::to_string(selector1);
            break;
        case ze::kNetUser:
            key = "user." + std::to_string(selector1) + "." + std::to_string(selector2);
            break;
        }
        auto it = s->net.find(key);
        if (it == s->net.end()) {
            c.error = ZEB_ERR_INVALID_PARAM;
            return 0;
        }
        const uint32_t size = uint32_t(it->second.size());
        if (length < size) {
            c.error = ZEB_ERR_AREA_TOO_SMALL;
            return size;
        }
        if (!buffer && size) {
            c.error = ZEB_ERR_INVALID_PARAM;
            return 0;
        }
        if (size)
            std::memcpy(buffer, it->second.data(), size);
        return Complete(*s, c, size);
    }

    uint32_t Diagnose(NetCall &c, void *data, uint32_t length, uint32_t) override
    {
        Server *s = CallServer(c);
        if (!s || Fails(c, s->failDiag))
            return 0;
        if ((c.flags & ZEB_SUBFUNCTION_MASK) == 0x30)
            return Complete(*s, c, length);
        const uint32_t n = length < s->diag.size() ? length : uint32_t(s->diag.size());
        if (n && !data) {
            c.error = ZEB_ERR_INVALID_PARAM;
            return 0;
        }
        if (n)
            std::memcpy(data, s->diag.data(), n);
        return Complete(*s, c, n);
    }
};

} // namespace

ze::NetSide &Network()
{
    static SimNetSide *side = new SimNetSide; // lives to the exit clean-up
    return *side;
}

} // namespace zesim
