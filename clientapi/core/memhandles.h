// libze internals: the resolution of memory-handle arguments. Nothing here
// is exported.
#ifndef ZE_MEMHANDLES_H
#define ZE_MEMHANDLES_H

#include <stdint.h>

constexpr uint32_t kNoCapacityLimit = 0xFFFFFFFFu;

// Replaces a memory-handle argument (any value 1..65535) by the address of
// its block's data and reports the room behind it in *capacity
// (kNoCapacityLimit for a plain address). A value in that range that is not
// this process's memory handle: call error 1, `ZEB_ERR_INVALID_HANDLE`, and
// false.
bool ResolveMemHandle(void **address, uint32_t *capacity = nullptr);
template<class T> inline bool ResolveMemHandle(T **address, uint32_t *capacity = nullptr)
{
    void *p = const_cast<void *>(static_cast<const void *>(*address));
    bool ok = ResolveMemHandle(&p, capacity);
    *address = static_cast<T *>(p);
    return ok;
}
inline uint32_t ClampLength(uint32_t length, uint32_t capacity)
{
    return length < capacity ? length : capacity;
}
// A buffer argument after memory-handle resolution, with its length clamped
// to what a memory handle really holds.
template<class T> inline bool ResolveBuffer(T *&buffer, uint32_t &length)
{
    uint32_t capacity = kNoCapacityLimit;
    if (!ResolveMemHandle(&buffer, &capacity))
        return false;
    length = ClampLength(length, capacity);
    return true;
}
// True when value is a memory handle of this process (block still there).
bool IsMemHandle(uint32_t value);
// Frees one of this process's memory handles with the locks of ZebFreeMem;
// false when it is none. Leaves the last error alone.
bool ReleaseMemHandle(uint32_t handle);

#endif
