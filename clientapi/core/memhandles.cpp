// Memory handles: process memory blocks named by handle-table values.
//
// A block is a u16 capacity followed by the data. Its address lives only in
// this process (the shared entry reserves the value), so a handle of another
// process, or a forged entry, is no memory handle here.
#include "memhandles.h"
#include "callframe.h"
#include "hostshare.h"
#include "locks.h"
#include "zebytes.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace {

constexpr uint32_t kMaxLength = 65500;
constexpr uintptr_t kHandleValueLimit = 65536; // no user address lies this low

inline uint8_t *OwnBlock(uint32_t handle)
{
    uint8_t *block = MemBlockOf(handle);
    return block && GetHandleType(handle) == kHandleMemory ? block : nullptr;
}

inline uint32_t Capacity(const uint8_t *block)
{
    return ZeLoad16(block);
}

// Frees one of this process's memory handles; the caller holds the API lock.
bool FreeOwnMemHandle(uint32_t handle)
{
    if (!OwnBlock(handle))
        return false;
    {
        SegmentLockScope segment;
        if (segment.held())
            FreeHandle(handle);
    }
    DropMemBlock(handle); // when the entry could not be released
    return true;
}

enum FreeResult {
    kFreed,
    kNotOurs,
    kNoLock
};

// The shared steps of ZebFreeMem. A set that is gone shows in the lock steps
// (they obtain it again or find none), so the "dead" test comes after them
// and costs nothing otherwise. A failed wait frees nothing: another thread
// of this process may be copying into the block under the lock.
FreeResult FreeMemWithLocks(uint32_t handle)
{
    if (!EnterApiLock(1))
        return kNoLock;
    const bool ok = FreeOwnMemHandle(handle);
    LeaveApiLock(1);
    if (GetSharedMemSemaphores() < 0 && GetApiSemaphores() < 0) {
        printf("(%d) sem (%d) ARE DEAD could not enter\t%s,%d\n", int(getpid()), -1, "memhandles",
            193);
        fflush(stdout);
    }
    return ok ? kFreed : kNotOurs;
}

} // namespace

bool IsMemHandle(uint32_t value)
{
    return OwnBlock(value) != nullptr;
}

bool ResolveMemHandle(void **address, uint32_t *capacity)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(*address);
    if (value == 0 || value >= kHandleValueLimit) {
        if (capacity)
            *capacity = kNoCapacityLimit;
        return true;
    }
    uint8_t *block = OwnBlock(uint32_t(value));
    if (!block) {
        SetCallError(ZEB_ERR_INVALID_HANDLE);
        return false;
    }
    *address = block + 2;
    if (capacity)
        *capacity = Capacity(block);
    return true;
}

bool ReleaseMemHandle(uint32_t handle)
{
    return FreeMemWithLocks(handle) == kFreed;
}

ZE_API uint32_t ZebAllocMem(uint32_t, uint32_t length)
{
    return WithApiLock<uint32_t>(0, [&]() -> uint32_t {
        SetCallError(0);
        if (length > kMaxLength) {
            StoreLastError(ZEB_ERR_INVALID_PARAM);
            return 0;
        }
        uint32_t handle = 0;
        auto *block = static_cast<uint8_t *>(AllocHandle(kHandleMemory, length + 2, &handle));
        if (!block) {
            // No segment lock to be had is a failure too, not "no error".
            int32_t e = CallError();
            StoreLastError(e != 0 ? uint32_t(e) : ZEB_ERR_NO_MORE_HANDLES);
            return 0;
        }
        ZeStore16(block, uint16_t(length));
        return handle;
    });
}

ZE_API ZebBool ZebFreeMem(uint32_t handle)
{
    switch (FreeMemWithLocks(handle)) {
    case kFreed:
        return 1;
    case kNotOurs:
        StoreLastError(ZEB_ERR_INVALID_HANDLE);
        return 0;
    case kNoLock:
        break;
    }
    FailWithoutLock();
    return 0;
}

namespace {

// The body of ZebWriteMem and ZebReadMem: `other` is the source or the
// destination (an address or a memory handle); the copy is bounded by the
// length and by both blocks' capacities.
uint32_t CopyMem(uint32_t handle, void *other, uint32_t length, bool intoBlock)
{
    return WithApiLock<uint32_t>(0, [&]() -> uint32_t {
        StoreLastError(0);
        uint32_t otherCapacity = kNoCapacityLimit;
        if (!ResolveMemHandle(&other, &otherCapacity)) {
            StoreLastError(ZEB_ERR_INVALID_HANDLE);
            return 0;
        }
        uint8_t *block = OwnBlock(handle);
        if (!block) {
            StoreLastError(ZEB_ERR_INVALID_HANDLE);
            return 0;
        }
        if (length != 0 && !other) {
            StoreLastError(ZEB_ERR_INVALID_PARAM);
            return 0;
        }
        uint32_t n = ClampLength(ClampLength(length, Capacity(block)), otherCapacity);
        if (n) {
            if (intoBlock)
                memmove(block + 2, other, n);
            else
                memmove(other, block + 2, n);
        }
        return n;
    });
}

} // namespace

ZE_API uint32_t ZebWriteMem(uint32_t handle, const void *source, uint32_t length)
{
    return CopyMem(handle, const_cast<void *>(source), length, true);
}

ZE_API uint32_t ZebReadMem(uint32_t handle, void *destination, uint32_t length)
{
    return CopyMem(handle, destination, length, false);
}
