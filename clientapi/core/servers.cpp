// Key servers: opening and releasing their subsystems, and the facade's end
// of every request that goes to the network side.
#include "servers.h"

#include <cstring>
#include <set>

#include "callframe.h"
#include "hostshare.h"
#include "locks.h"
#include "memhandles.h"
#include "netside.h"

namespace ze {

namespace {

// What this process keeps for a server subsystem it opened; the remote slot
// points here, the 132-byte record first.
struct RemoteSystem {
    uint8_t record[kRemoteRecordBytes];
    uint32_t handle;
};

std::set<RemoteSystem *> &Opened()
{
    static std::set<RemoteSystem *> *s = new std::set<RemoteSystem *>; // lives to the exit clean-up
    return *s;
}

// Gives the handle, its record and its remote slot back; 1 when the handle
// is no server subsystem of this process.
int ReleaseServer(uint32_t handle)
{
    if (GetHandleType(handle) != kHandleSubsystem || !HandleOwnedByThisProcess(handle))
        return ZEB_ERR_INVALID_HANDLE;
    // Another process may write the record: one copy, checked, and only the
    // copy is used.
    const void *at = GetHandleData(handle);
    if (at && SharedMemContains(at, sizeof(SubSystemRecord))) {
        SubSystemRecord rec;
        std::memcpy(&rec, at, sizeof rec);
        RemoteSystem *rs = static_cast<RemoteSystem *>(LookUpRemoteSystem(rec.remoteSlot));
        if (rs && Opened().count(rs) && rs->handle == handle) {
            RemoveRemoteSystem(reinterpret_cast<uintptr_t>(rs));
            Opened().erase(rs);
            delete rs;
        }
        // The actions name their record by its address.
        FreeSystemActions(static_cast<const SubSystemRecord *>(at));
    }
    FreeHandle(handle);
    return 0;
}

void ReleaseAtExit(uint32_t handle)
{
    ReleaseServer(handle);
}

// A server named by its name or its address: the type-1 handle with its
// subsystem record (subsystemFlags 2) and this process's remote slot. 0 with
// `error` set on failure: 4 empty arguments, 36 a text of 512 characters or
// more, the network side's refusal, 2 no more handles.
uint32_t OpenServer(const char *client, const char *server, int &error)
{
    error = 0;
    if (!client || !server || !*server) {
        error = ZEB_ERR_INVALID_PARAM;
        return 0;
    }
    if (strnlen(client, kMaxServerText) >= kMaxServerText ||
        strnlen(server, kMaxServerText) >= kMaxServerText) {
        error = ZEB_ERR_INVALID_ADDRESS;
        return 0;
    }
    ServerOpening found;
    if ((error = Network().Open(client, server, found)) != 0)
        return 0;
    SetSubsystemRelease(&ReleaseAtExit);
    RemoteSystem *rs = new RemoteSystem;
    std::memcpy(rs->record, found.remote, sizeof rs->record);
    rs->handle = 0;
    const uint32_t slot = AddRemoteSystem(reinterpret_cast<uintptr_t>(rs));
    if (!slot) {
        delete rs;
        error = ZEB_ERR_NO_MORE_HANDLES;
        return 0;
    }
    uint32_t handle = 0;
    void *data = AllocHandle(kHandleSubsystem, sizeof(SubSystemRecord), &handle);
    if (!data || !handle) {
        RemoveRemoteSystem(reinterpret_cast<uintptr_t>(rs));
        delete rs;
        error = CallError() > 0 ? CallError() : int(ZEB_ERR_NO_MORE_HANDLES);
        return 0;
    }
    SubSystemRecord rec;
    std::memset(&rec, 0, sizeof rec);
    rec.subsystemFlags = kSubsystemRemoteSlot; // exactly: a server reached through its slot
    rec.optionBits = found.optionBits;
    rec.defaultFlags = found.defaultFlags;
    rec.remoteSlot = slot;
    rec.reserved12 = found.nameStamp;
    std::memcpy(rec.networkData, found.networkData, sizeof rec.networkData);
    {
        SegmentLockScope lock;
        std::memcpy(data, &rec, sizeof rec);
    }
    rs->handle = handle;
    Opened().insert(rs);
    return handle;
}

} // namespace

NetCall BeginNetCall()
{
    NetCall c;
    c.handle = gctxCall.handle;
    if (gctxCall.record)
        std::memcpy(&c.record, gctxCall.record, sizeof c.record);
    c.flags = gctxCall.effectiveFlags;
    c.async = gctxCall.isAsynchronous && gctxCall.pendingAction;
    return c;
}

void EndNetCall(const NetCall &c)
{
    if (c.error)
        SetCallError(c.error);
    if (c.accepted && c.async)
        gctxCall.accepted = true;
}

const uint8_t *CallRemoteRecord()
{
    RemoteSystem *rs = static_cast<RemoteSystem *>(gctxCall.remoteSystem);
    if (!rs || !Opened().count(rs) || rs->handle != gctxCall.handle)
        return nullptr;
    return rs->record;
}

} // namespace ze

using namespace ze;

ZE_API uint32_t ZeOpenSubSystem(const char *clientName, const char *server)
{
    if (ProcessEnded())
        return 0;
    return WithApiFrame<uint32_t>(kReadsSides, 0, [&] {
        ResetCallContext();
        uint32_t c1 = kNoCapacityLimit, c2 = kNoCapacityLimit;
        if (!ResolveMemHandle(&clientName, &c1) || !ResolveMemHandle(&server, &c2))
            return EndCallValue(0);
        int error = 0;
        uint32_t handle = 0;
        if ((clientName && c1 != kNoCapacityLimit && !std::memchr(clientName, 0, c1)) ||
            (server && c2 != kNoCapacityLimit && !std::memchr(server, 0, c2)))
            error = ZEB_ERR_INVALID_PARAM;
        else
            handle = OpenServer(clientName, server, error);
        if (!handle)
            SetCallError(error ? error : int(ZEB_ERR_NO_MORE_HANDLES));
        return EndCallValue(handle);
    });
}

ZE_API ZebBool ZeReleaseSubSystem(uint32_t handle)
{
    // After the exit clean-up the handles are gone already: fail quietly.
    if (ProcessEnded())
        return 0;
    return WithApiFrame<ZebBool>(kReadsNothing, 0, [&] {
        ResetCallContext();
        if (int e = ReleaseServer(handle))
            SetCallError(e);
        return EndCallBool();
    });
}
