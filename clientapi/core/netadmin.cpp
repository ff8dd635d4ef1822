// Network management queries: a key server's management records, passed
// through from the network side.
#include <cstring>

#include "callframe.h"
#include "locks.h"
#include "memhandles.h"
#include "netside.h"
#include "servers.h"
#include "ze_system.h"

namespace ze {
namespace {

// `maxSub` is the highest sub-function the query accepts.
uint32_t QueryNet(NetQueryKind kind, uint32_t maxSub, uint32_t handle, uint32_t flags,
    uint32_t selector1, uint32_t selector2, void *buffer, uint32_t length)
{
    return WithApiFrame<uint32_t>(kReadsSides, 0, [&] {
        ResetCallContext();
        // BeginHandleCall would clear this failure: finish at once.
        if (length != 0 && !ResolveBuffer(buffer, length))
            return EndCallLength(0);
        if (!BeginHandleCall(handle, flags))
            return EndCallLength(0);
        if ((flags & ZEB_SUBFUNCTION_MASK) > maxSub) {
            SetCallError(ZEB_ERR_NOT_SUPPORTED);
            return EndCallLength(0);
        }
        if (!(gctxCall.subsystemFlags & kSubsystemRemoteSlot) ||
            !(gctxCall.effectiveFlags & ZEB_FLAG_OFFSETS) || (length && !buffer)) {
            SetCallError(ZEB_ERR_INVALID_PARAM);
            return EndCallLength(0);
        }
        NetCall c = BeginNetCall();
        const uint32_t r = Network().QueryNet(c, kind, selector1, selector2, buffer, length);
        EndNetCall(c);
        return EndCallLength(r);
    });
}

} // namespace
} // namespace ze

using namespace ze;

ZE_API uint32_t ZemQueryNetServer(uint32_t handle, uint32_t flags, void *buffer, uint32_t length)
{
    return QueryNet(kNetServer, 0x10, handle, flags, 0, 0, buffer, length);
}

ZE_API uint32_t ZemQueryNetCluster(
    uint32_t handle, uint32_t flags, uint32_t selector, void *buffer, uint32_t length)
{
    return QueryNet(kNetCluster, 0x10, handle, flags, selector, 0, buffer, length);
}

ZE_API uint32_t ZemQueryNetUser(uint32_t handle, uint32_t flags, uint32_t selector1,
    uint32_t selector2, void *buffer, uint32_t length)
{
    return QueryNet(kNetUser, 0x00, handle, flags, selector1, selector2, buffer, length);
}
