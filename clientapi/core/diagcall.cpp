// Diagnosis requests to a key server.
#include <cstring>

#include "callframe.h"
#include "locks.h"
#include "memhandles.h"
#include "netside.h"
#include "servers.h"
#include "ze_system.h"

namespace ze {
namespace {

constexpr uint32_t kMaxDiagnosisText = 4096;

uint32_t Forward(void *data, uint32_t length, uint32_t mode)
{
    NetCall c = BeginNetCall();
    const uint32_t r = Network().Diagnose(c, data, length, mode);
    EndNetCall(c);
    return r;
}

uint32_t Diagnose(uint32_t handle, uint32_t flags, void *data, uint32_t length, uint32_t mode)
{
    if (!BeginHandleCall(handle, flags))
        return 0;
    uint32_t capacity = kNoCapacityLimit;
    if (!ResolveMemHandle(&data, &capacity))
        return 0;
    if (!CallOnServer()) {
        SetCallError(ZEB_ERR_NO_FUNCTION);
        return 0;
    }
    if ((flags & ZEB_SUBFUNCTION_MASK) == 0x30 && length == 0 && mode == 1) {
        // A text goes out with its NUL.
        if (!data) {
            SetCallError(ZEB_ERR_INVALID_PARAM);
            return 0;
        }
        const uint32_t bound = ClampLength(kMaxDiagnosisText + 1, capacity);
        const uint32_t n = uint32_t(strnlen(static_cast<const char *>(data), bound));
        if (n >= bound) {
            SetCallError(n > kMaxDiagnosisText ? ZEB_ERR_INVALID_ADDRESS : ZEB_ERR_INVALID_PARAM);
            return 0;
        }
        return Forward(data, n + 1, mode);
    }
    if (length && (!data || length > capacity)) {
        SetCallError(ZEB_ERR_INVALID_PARAM);
        return 0;
    }
    return Forward(data, length, mode);
}

} // namespace
} // namespace ze

using namespace ze;

// The whole frame: the network side answers from the world its look at the
// files read, which another thread's look would replace under it.
ZE_API uint32_t ZebDiagnose2(
    uint32_t handle, uint32_t flags, void *data, uint32_t length, uint32_t mode)
{
    return WithApiFrame<uint32_t>(
        kReadsSides, 0, [&] { return EndCallLength(Diagnose(handle, flags, data, length, mode)); });
}
