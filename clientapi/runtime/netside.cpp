// The simulated network side: key servers from the world file.
#include "netside.h"

#include <cstring>
#include <set>

#include "internal.h"
#include "portshape.h"
#include "simstate.h"

namespace ze {
namespace net {

namespace {

// What this process keeps for a server subsystem it opened; the remote slot
// points here, the 132-byte record first.
struct RemoteSystem {
    uint8_t record[zesim::kRemoteRecordSize];
    uint32_t handle;
};

std::set<RemoteSystem *> &Opened()
{
    static std::set<RemoteSystem *> *s = new std::set<RemoteSystem *>; // lives to the exit clean-up
    return *s;
}

char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// The subsystem record names its server by a hash of the upper-cased name
// and the name's first 16 bytes, so that every process (of either build)
// finds the server behind a handle in the shared table.
uint32_t NameHash(const std::string &name)
{
    uint32_t h = 2166136261u;
    for (char c : name)
        h = (h ^ uint8_t(Upper(c))) * 16777619u;
    return h;
}

void StampRecord(SubSystemRecord &rec, const std::string &name)
{
    rec.reserved12 = NameHash(name);
    std::memset(rec.networkData, 0, sizeof rec.networkData);
    std::memcpy(rec.networkData, name.data(), name.size() < 16 ? name.size() : 16);
}

bool RecordNames(const SubSystemRecord &rec, const std::string &name)
{
    if (rec.reserved12 != NameHash(name))
        return false;
    const std::size_t n = name.size() < 16 ? name.size() : 16;
    for (std::size_t i = 0; i < n; ++i)
        if (Upper(char(rec.networkData[i])) != Upper(name[i]))
            return false;
    return n == 16 || rec.networkData[n] == 0;
}

// The server of the current call, with the world read again when changed;
// null with the call error set.
zesim::Server *CallServer()
{
    zesim::World &w = zesim::Refresh();
    if (!w.network) {
        SetCallError(w.networkError);
        return nullptr;
    }
    const SubSystemRecord *rec = gctxCall.record;
    if (!rec) {
        SetCallError(1);
        return nullptr;
    }
    SubSystemRecord copy;
    std::memcpy(&copy, rec, sizeof copy);
    for (zesim::Server &s : w.servers)
        if (RecordNames(copy, s.name)) {
            if (s.failCall) {
                SetCallError(s.failCall);
                return nullptr;
            }
            return &s;
        }
    SetCallError(105);
    return nullptr;
}

uint32_t Flags()
{
    return gctxCall.effectiveFlags;
}

void SetError(int err)
{
    if (err)
        SetCallError(err);
}

void ReleaseAtExit(uint32_t handle)
{
    ReleaseSubSystem(handle);
}

// A server marked async accepts an asynchronous call and completes it
// later: its result and error go to the call's action, and the call itself
// reports -1 (accepted).
uint32_t Complete(const zesim::Server &s, uint32_t r)
{
    AsyncAction *action = gctxCall.isAsynchronous ? gctxCall.pendingAction : nullptr;
    if (s.async && action && CallError() != -1) {
        action->result = r;
        action->error = CallError() > 0 ? uint32_t(CallError()) : 0;
        SetCallError(-1);
    }
    return r;
}

} // namespace

uint32_t EnumPorts(char *buffer, uint32_t length, const char *)
{
    zesim::Server *s = CallServer();
    if (!s)
        return 0;
    PortDriver drv(s->ports);
    int err = 0;
    uint32_t r = ShapeEnumPorts(drv, Flags(), buffer, length, err);
    SetError(err);
    return Complete(*s, r);
}

uint32_t QueryPort(const PortArg &port, void *buffer, uint32_t length)
{
    zesim::Server *s = CallServer();
    if (!s)
        return 0;
    PortDriver drv(s->ports);
    int err = 0;
    uint32_t r = ShapeQueryPort(drv, Flags(), port, buffer, length, err);
    SetError(err);
    // A faulty server: the name's offset points behind the answer.
    if (s->badNameOffset && !err && (Flags() & 0xF0) == 0x10 && r <= length)
        ZeStore32(static_cast<uint8_t *>(buffer) + offsetof(ZebPortName, name), r);
    return Complete(*s, r);
}

bool SetPort(const PortArg &port, const void *data, uint32_t length)
{
    zesim::Server *s = CallServer();
    if (!s)
        return false;
    PortDriver drv(s->ports);
    int err = 0;
    bool ok = ShapeSetPort(drv, Flags(), port, data, length, err);
    SetError(err);
    return Complete(*s, ok ? 1 : 0) != 0;
}

uint32_t ListPort(const PortArg &port, void *buffer, uint32_t length)
{
    zesim::Server *s = CallServer();
    if (!s)
        return 0;
    PortDriver drv(s->ports);
    int err = 0;
    uint32_t r = ShapeListPort(drv, Flags(), port, buffer, length, err);
    SetError(err);
    return Complete(*s, r);
}

uint32_t ListBox(
    const PortArg &port, const ZebSerial &key, void *buffer, uint32_t length, const void *)
{
    zesim::Server *s = CallServer();
    if (!s)
        return 0;
    PortDriver drv(s->ports);
    int err = 0;
    uint32_t r = ShapeListBox(drv, Flags(), port, key, buffer, length, err);
    SetError(err);
    return Complete(*s, r);
}

uint32_t QuerySystem(void *buffer, uint32_t length)
{
    zesim::Server *s = CallServer();
    if (!s)
        return 0;
    if (s->failSystem) {
        SetCallError(s->failSystem);
        return 0;
    }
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
    if (Flags() & ZEB_FLAG_OFFSETS) {
        std::memset(out + offsetof(ZebSystem, name), 0, sizeof(void *));
        ZeStore32(out + offsetof(ZebSystem, name), fixed);
        ZeStore32(out, ZeLoad32(out) | ZEB_FLAG_OFFSETS);
    } else {
        const char *name = reinterpret_cast<const char *>(out + fixed);
        std::memcpy(out + offsetof(ZebSystem, name), &name, sizeof name);
    }
    return need;
}

bool QueryAddress(std::string &address)
{
    zesim::Server *s = CallServer();
    if (!s)
        return false;
    if (s->failAddress) {
        SetCallError(s->failAddress);
        return false;
    }
    address = s->address;
    return true;
}

const uint8_t *RemoteRecord()
{
    RemoteSystem *rs = static_cast<RemoteSystem *>(gctxCall.remoteSystem);
    if (!rs || !Opened().count(rs) || rs->handle != gctxCall.handle)
        return nullptr;
    return rs->record;
}

uint32_t QueryInfo(uint8_t out[32])
{
    zesim::Server *s = CallServer();
    if (!s)
        return 0;
    if (s->failInfo) {
        SetCallError(s->failInfo);
        return 0;
    }
    std::memcpy(out, s->driverVersion, 16);
    std::memcpy(out + 16, s->serverVersion, 16);
    return Complete(*s, 32);
}

uint32_t VersionWord()
{
    zesim::Server *s = CallServer();
    if (!s)
        return 0;
    if (s->failVersion) {
        SetCallError(s->failVersion);
        return 0;
    }
    return s->versionWord;
}

bool Control(uint32_t, uint32_t, const void *, uint32_t)
{
    zesim::Server *s = CallServer();
    if (!s)
        return false;
    if (s->failControl) {
        SetCallError(s->failControl);
        return false;
    }
    return Complete(*s, 1) != 0;
}

void ClearConfigMark()
{
    zesim::ForceReload();
}

bool ServerList(bool addresses, bool zelan, std::string &list, int &error)
{
    zesim::World &w = zesim::Refresh();
    list.clear();
    if (!w.network) {
        error = w.networkError;
        return false;
    }
    if (!zelan) {
        error = 96;
        return false;
    }
    for (std::size_t i = 0; i < w.servers.size(); ++i) {
        if (i)
            list += '|';
        const zesim::Server &s = w.servers[i];
        // A server without an address is reached by its name.
        list += (addresses && !s.address.empty()) ? s.address : s.name;
    }
    return true;
}

uint32_t QueryNet(
    NetQueryKind kind, uint32_t selector1, uint32_t selector2, void *buffer, uint32_t length)
{
    zesim::Server *s = CallServer();
    if (!s)
        return 0;
    if (s->failNet) {
        SetCallError(s->failNet);
        return 0;
    }
    const uint32_t sub = Flags() & 0xF0;
    std::string key;
    switch (kind) {
    case kNetServer:
        key = "server." + std::to_string(sub);
        break;
    case kNetCluster:
        key = "cluster." + std::to_string(sub) + "." + std::to_string(selector1);
        break;
    case kNetUser:
        key = "user." + std::to_string(selector1) + "." + std::to_string(selector2);
        break;
    }
    auto it = s->net.find(key);
    if (it == s->net.end()) {
        SetCallError(4);
        return 0;
    }
    const uint32_t size = uint32_t(it->second.size());
    if (length < size) {
        SetCallError(5);
        return size;
    }
    if (!buffer && size) {
        SetCallError(4);
        return 0;
    }
    if (size)
        std::memcpy(buffer, it->second.data(), size);
    return Complete(*s, size);
}

uint32_t Diagnose(void *data, uint32_t length, uint32_t)
{
    zesim::Server *s = CallServer();
    if (!s)
        return 0;
    if (s->failDiag) {
        SetCallError(s->failDiag);
        return 0;
    }
    if ((Flags() & 0xF0) == 0x30)
        return Complete(*s, length);
    const uint32_t n = length < s->diag.size() ? length : uint32_t(s->diag.size());
    if (n && !data) {
        SetCallError(4);
        return 0;
    }
    if (n)
        std::memcpy(data, s->diag.data(), n);
    return Complete(*s, n);
}

uint32_t OpenSubSystem(const char *client, const char *server, int &error)
{
    error = 0;
    if (!client || !server || !*server) {
        error = 4;
        return 0;
    }
    if (strnlen(client, 512) >= 512 || strnlen(server, 512) >= 512) {
        error = 36;
        return 0;
    }
    zesim::World &w = zesim::Refresh();
    if (!w.network) {
        error = w.networkError;
        return 0;
    }
    const zesim::Server *found = nullptr;
    for (const zesim::Server &s : w.servers)
        if (zesim::SameName(s.name, server) ||
            (!s.address.empty() && zesim::SameName(s.address, server))) {
            found = &s;
            break;
        }
    if (!found) {
        error = 105;
        return 0;
    }
    if (found->failOpen) {
        error = found->failOpen;
        return 0;
    }
    SetSubsystemRelease(&ReleaseAtExit);
    RemoteSystem *rs = new RemoteSystem;
    std::memcpy(rs->record, found->remote, sizeof rs->record);
    rs->handle = 0;
    const uint32_t slot = AddRemoteSystem(reinterpret_cast<uintptr_t>(rs));
    if (!slot) {
        delete rs;
        error = 2;
        return 0;
    }
    uint32_t handle = 0;
    void *data = AllocHandle(kHandleSubsystem, sizeof(SubSystemRecord), &handle);
    if (!data || !handle) {
        RemoveRemoteSystem(reinterpret_cast<uintptr_t>(rs));
        delete rs;
        error = CallError() > 0 ? CallError() : 2;
        return 0;
    }
    SubSystemRecord rec;
    std::memset(&rec, 0, sizeof rec);
    rec.subsystemFlags = 2; // exactly 2: a server reached through its remote slot
    rec.optionBits = found->options;
    rec.defaultFlags = found->defaultFlags;
    rec.remoteSlot = slot;
    StampRecord(rec, found->name);
    {
        SegmentLockScope lock;
        std::memcpy(data, &rec, sizeof rec);
    }
    rs->handle = handle;
    Opened().insert(rs);
    return handle;
}

int ReleaseSubSystem(uint32_t handle)
{
    if (GetHandleType(handle) != kHandleSubsystem || !HandleOwnedByThisProcess(handle))
        return 1;
    if (const SubSystemRecord *rec = static_cast<const SubSystemRecord *>(GetHandleData(handle))) {
        uint32_t slot = 0;
        std::memcpy(&slot, &rec->remoteSlot, sizeof slot);
        RemoteSystem *rs = static_cast<RemoteSystem *>(LookUpRemoteSystem(slot));
        if (rs && Opened().count(rs) && rs->handle == handle) {
            RemoveRemoteSystem(reinterpret_cast<uintptr_t>(rs));
            Opened().erase(rs);
            delete rs;
        }
        FreeSystemActions(rec);
    }
    FreeHandle(handle);
    return 0;
}

} // namespace net
} // namespace ze

using namespace ze;

ZE_API uint32_t ZeOpenSubSystem(const char *clientName, const char *server)
{
    if (ProcessEnded())
        return 0;
    ApiFrame frame;
    if (!frame.held()) {
        FailWithoutLock();
        return 0;
    }
    ResetCallContext();
    uint32_t c1 = kNoCapacityLimit, c2 = kNoCapacityLimit;
    if (!ResolveMemHandle(&clientName, &c1) || !ResolveMemHandle(&server, &c2))
        return EndCallValue(0);
    int error = 0;
    uint32_t handle = 0;
    if ((clientName && c1 != kNoCapacityLimit && !std::memchr(clientName, 0, c1)) ||
        (server && c2 != kNoCapacityLimit && !std::memchr(server, 0, c2)))
        error = 4;
    else
        handle = net::OpenSubSystem(clientName, server, error);
    if (!handle)
        SetCallError(error ? error : 2);
    return EndCallValue(handle);
}

ZE_API ZebBool ZeReleaseSubSystem(uint32_t handle)
{
    // After the exit clean-up the handles are gone already: fail quietly.
    if (ProcessEnded())
        return 0;
    ApiFrame frame;
    if (!frame.held()) {
        FailWithoutLock();
        return 0;
    }
    ResetCallContext();
    if (int e = net::ReleaseSubSystem(handle))
        SetCallError(e);
    return EndCallBool();
}
