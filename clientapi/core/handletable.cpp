// The handle table in the shared segment (hostshare.h): making, reading and
// freeing entries, growing and shrinking the table, and the records of what
// this process made, by which it releases its own handles at exit and nobody
// else's. Takes blocks from the segment's allocator and asks the owner
// records for the entries of processes that are gone.
#include "hostshare.h"

#include <atomic>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "callframe.h"
#include "hostshare_parts.h"
#include "locks.h"
#include "memhandles.h"
#include "runtime.h"

namespace hostshare {

std::atomic<pid_t> gSelfPid {0};
pid_t SelfPid()
{
    pid_t p = gSelfPid.load(std::memory_order_relaxed);
    if (p == 0) {
        p = getpid();
        gSelfPid.store(p, std::memory_order_relaxed);
    }
    return p;
}

std::atomic<uint8_t *> gMemBlocks[kMaxHandles];
std::atomic<pid_t> gOwnerPid[kMaxHandles];
Owned gOwned[kMaxHandles];

namespace {

// The header of the attached segment; a corrupt one is call error 12.
bool ReadHeaderChecked(const uint8_t *base, Header &h)
{
    if (ReadHeader(base, h))
        return true;
    SetCallError(ZEB_ERR_NO_MEMORY);
    return false;
}

// The entry of a handle below the high water mark, or null (not attached,
// corrupt header, out of range). Takes no lock.
uint8_t *EntryOf(uint32_t handle)
{
    uint8_t *base = Base();
    Header h;
    if (!base || !ReadHeader(base, h))
        return nullptr;
    uint32_t index = handle - kHandleBase;
    return index < h.highWater ? EntryAt(base, h, index) : nullptr;
}

// The entry of a handle in use, or null.
uint8_t *UsedEntryOf(uint32_t handle)
{
    uint8_t *entry = EntryOf(handle);
    return entry && ZeLoad32(entry) != kHandleFree ? entry : nullptr;
}

} // namespace

namespace {

// The run of the table that the header names, and its blocks.
Run TableRun(const uint8_t *base, const Header &h)
{
    if (h.capacity == 0)
        return {0, 0};
    return {BlockOfData(base, base + h.tableOffset),
        RunBlocks(uint64_t(h.capacity) * kHandleEntrySize)};
}

// The bytes of the table that the header names.
Avoid TableBytes(const Header &h)
{
    return {h.tableOffset, uint64_t(h.capacity) * kHandleEntrySize};
}

// Frees the old run of a table just moved (the new one never lies over it).
void FreeOldTable(uint8_t *base, const Header &old, bool *corrupt)
{
    if (old.capacity != 0)
        FreeBlocks(base + old.tableOffset, corrupt);
    ClearPending(base, kTableRuns);
}

} // namespace

void FreeEntry(
    uint8_t *base, const Header &h, uint32_t index, uint32_t type, uint32_t offset, bool *corrupt)
{
    uint8_t *entry = EntryAt(base, h, index);
    uint32_t block = 0;
    if ((type == kHandleSubsystem || type == kHandleShared) && offset < kSegmentSize)
        block = BlockOfData(base, base + offset);
    Run kept[2] = {{0, 0}, {0, 0}};
    const bool keep = ReadPending(base, kDataRun, kept);
    if (block != 0)
        SetPending(base, kDataRun, {block, Link(base, block)}, kept[0]);
    ZeStore32(entry, kHandleFree);
    SegmentStep("entry.freed");
    ForgetOwner(index);
    if (block != 0) {
        FreeBlocks(base + offset, corrupt);
        if (keep)
            SetPending(base, kDataRun, kept[0]);
        else
            ClearPending(base, kDataRun);
    }
}

void TrimAndShrink(uint8_t *base, bool *corrupt)
{
    Header h;
    if (!ReadHeader(base, h))
        return;
    uint32_t top = h.highWater;
    while (top > 0 && ZeLoad32(EntryAt(base, h, top - 1)) == kHandleFree)
        --top;
    if (top != h.highWater) {
        ZeStore32(base + kHdrHandleHighWater, top);
        h.highWater = top;
    }
    if (h.capacity < h.highWater + 32)
        return;
    uint32_t c = (h.highWater + 15) & ~15u;
    if (c == 0) {
        SetPending(base, kTableRuns, TableRun(base, h));
        ZeStore32(base + kHdrHandleCapacity, 0); // the offset stays stale
        SegmentStep("shrink.emptied");
        FreeBlocks(EntryAt(base, h, 0), corrupt);
        ClearPending(base, kTableRuns);
        return;
    }
    auto *run = static_cast<uint8_t *>(
        AllocBlocks(c * kHandleEntrySize, corrupt, kTableRuns, TableRun(base, h), TableBytes(h)));
    if (!run)
        return; // the table stays as it is
    memmove(run, EntryAt(base, h, 0), c * kHandleEntrySize);
    SegmentStep("shrink.copied");
    // The capacity first: the old run has room for the smaller one.
    ZeStore32(base + kHdrHandleCapacity, c);
    SegmentStep("shrink.capacity");
    ZeStore32(base + kHdrHandleTableOffset, uint32_t(run - base));
    SegmentStep("shrink.moved");
    FreeOldTable(base, h, corrupt);
}

namespace {

// Chooses the entry of a new handle and raises the high water mark over it,
// growing the table when it is full; -1 when there is none. Never an index
// that this process still holds by its own record, whatever the shared
// entry says. `h` follows the header.
int64_t TakeEntry(uint8_t *base, Header &h, bool *corrupt, bool reclaimed = false)
{
    // An entry above the mark that this process holds is passed over: the
    // mark rises past it, leaving it free.
    while (h.highWater < h.capacity) {
        ZeStore32(base + kHdrHandleHighWater, h.highWater + 1);
        if (!HandleOwnedByThisProcess(h.highWater + kHandleBase))
            return h.highWater++;
        ZeStore32(base + h.tableOffset + h.highWater * kHandleEntrySize, kHandleFree);
        ++h.highWater;
    }
    for (uint32_t i = 0; i < h.highWater; ++i)
        if (ZeLoad32(EntryAt(base, h, i)) == kHandleFree &&
            !HandleOwnedByThisProcess(i + kHandleBase))
            return i;
    if (!reclaimed && (h.capacity >= kMaxHandles || ReclaimDue()) &&
        ReclaimDeadOwners(base, corrupt) != 0 && ReadHeader(base, h))
        return TakeEntry(base, h, corrupt, true);
    if (h.highWater != h.capacity || h.capacity >= kMaxHandles)
        return -1;
    uint32_t grown = h.capacity + 16 > kMaxHandles ? kMaxHandles : h.capacity + 16;
    auto *run = static_cast<uint8_t *>(AllocBlocks(
        grown * kHandleEntrySize, corrupt, kTableRuns, TableRun(base, h), TableBytes(h)));
    if (!run)
        return -1;
    // The new run comes first, so the old entries survive a failure; the
    // offset before the capacity, since the new run has room for the old.
    if (h.capacity > 0)
        memmove(run, EntryAt(base, h, 0), h.capacity * kHandleEntrySize);
    SegmentStep("grow.copied");
    const Header old = h;
    h.tableOffset = uint32_t(run - base);
    ZeStore32(base + kHdrHandleTableOffset, h.tableOffset);
    SegmentStep("grow.moved");
    h.capacity = grown;
    ZeStore32(base + kHdrHandleCapacity, h.capacity);
    SegmentStep("grow.capacity");
    ZeStore32(base + kHdrHandleHighWater, h.highWater + 1);
    SegmentStep("grow.raised");
    FreeOldTable(base, old, corrupt);
    return h.highWater++;
}

} // namespace

} // namespace hostshare

using namespace hostshare;

void *AllocHandle(uint32_t type, uint32_t size, uint32_t *handle)
{
    if (handle)
        *handle = 0;
    SegmentLockScope lock;
    if (!lock.held())
        return nullptr;
    if (!AttachSharedMem())
        return nullptr;
    uint8_t *base = gpbSharedMem;
    Header h;
    if (!ReadHeaderChecked(base, h))
        return nullptr;
    bool corrupt = false;
    void *data = nullptr;
    if (size != 0) {
        data = type == kHandleMemory ? calloc(1, size) : AllocBlocks(size, &corrupt, kDataRun);
        if (!data) {
            SetCallError(corrupt ? ZEB_ERR_NO_MEMORY : ZEB_ERR_NO_MORE_HANDLES);
            return nullptr;
        }
    }
    const bool inSegment = data && type != kHandleMemory;
    int64_t index = TakeEntry(base, h, &corrupt);
    if (index < 0) {
        SetCallError(corrupt ? ZEB_ERR_NO_MEMORY : ZEB_ERR_NO_MORE_HANDLES);
        if (inSegment) {
            FreeBlocks(data, &corrupt);
            ClearPending(base, kDataRun);
        } else {
            free(data);
        }
        return nullptr;
    }
    uint32_t i = uint32_t(index);
    uint8_t *entry = EntryAt(base, h, i);
    uint32_t dataOffset = 0;
    if (data)
        dataOffset =
            uint32_t(reinterpret_cast<uintptr_t>(data) - reinterpret_cast<uintptr_t>(base));
    uint64_t start = 0;
    const bool recorded = RecordOwner(i, type, dataOffset, &start);
    // The offset before the type: a reused entry must not show the offset
    // of its previous data, nor an entry name a run it does not own yet.
    ZeStore32(entry + 4, dataOffset);
    ZeStore32(entry, type);
    SegmentStep("entry.typed");
    if (inSegment)
        ClearPending(base, kDataRun);
    // A block still listed here belongs to the parent of this forked
    // process: the child's handle of that index is dead.
    free(gMemBlocks[i].exchange(
        type == kHandleMemory ? static_cast<uint8_t *>(data) : nullptr, std::memory_order_acq_rel));
    gOwnerPid[i].store(SelfPid(), std::memory_order_relaxed);
    gOwned[i] = type == kHandleMemory ? Owned {} : Owned {type, dataOffset, recorded, start};
    if (handle)
        *handle = i + kHandleBase;
    return data ? data : entry;
}

namespace {

// The type and the offset of a handle's entry, each read once (another
// process may change the entry meanwhile); the caller holds the segment
// lock. 0, or the call error: 1 no entry in use, 12 a corrupt header.
uint32_t ReadEntry(uint32_t handle, uint32_t *type, uint32_t *offset)
{
    uint8_t *base = gpbSharedMem;
    Header h;
    if (!base || !ReadHeader(base, h))
        return ZEB_ERR_NO_MEMORY;
    uint32_t index = handle - kHandleBase;
    if (index >= h.highWater)
        return ZEB_ERR_INVALID_HANDLE;
    const uint8_t *entry = EntryAt(base, h, index);
    *type = ZeLoad32(entry);
    *offset = ZeLoad32(entry + 4);
    return *type == kHandleFree || InheritedEntryLost(index) ? ZEB_ERR_INVALID_HANDLE : 0;
}

} // namespace

void *GetHandleData(uint32_t handle)
{
    SegmentLockScope lock;
    if (!lock.held() || !AttachSharedMem())
        return nullptr;
    uint32_t type = 0, offset = 0;
    if (uint32_t e = ReadEntry(handle, &type, &offset)) {
        if (e == ZEB_ERR_NO_MEMORY)
            SetCallError(ZEB_ERR_NO_MEMORY);
        return nullptr;
    }
    if (type == kHandleMemory)
        return MemBlockOf(handle);
    uint8_t *base = gpbSharedMem;
    uint32_t need = type == kHandleSubsystem ? uint32_t(sizeof(SubSystemRecord)) : 1;
    if ((type == kHandleSubsystem && offset < kBlockSize) ||
        uint64_t(offset) + need > kSegmentSize) {
        SetCallError(ZEB_ERR_NO_MEMORY);
        return nullptr;
    }
    return base + offset;
}

uint32_t ReadSubsystemRecord(uint32_t handle, SubSystemRecord *copy, const SubSystemRecord **key)
{
    SegmentLockScope lock;
    if (!lock.held() || !AttachSharedMem())
        return ZEB_ERR_INVALID_HANDLE;
    uint32_t type = 0, offset = 0;
    if (uint32_t e = ReadEntry(handle, &type, &offset))
        return e;
    if (type != kHandleSubsystem)
        return ZEB_ERR_INVALID_HANDLE;
    uint8_t *base = gpbSharedMem;
    if (offset < kBlockSize || uint64_t(offset) + sizeof(SubSystemRecord) > kSegmentSize)
        return ZEB_ERR_NO_MEMORY;
    memcpy(copy, base + offset, sizeof *copy);
    *key = reinterpret_cast<const SubSystemRecord *>(base + offset);
    return 0;
}

uint32_t GetHandleType(uint32_t handle)
{
    uint8_t *entry = EntryOf(handle);
    return entry ? ZeLoad32(entry) : 0;
}

uint32_t GetHandleDataOffset(uint32_t handle)
{
    uint8_t *entry = UsedEntryOf(handle);
    return entry ? ZeLoad32(entry + 4) : 0;
}

void SetHandleDataOffset(uint32_t handle, uint32_t offset)
{
    uint8_t *entry = UsedEntryOf(handle);
    if (!entry)
        return;
    ZeStore32(entry + 4, offset);
    uint32_t index = handle - kHandleBase;
    if (gOwned[index].type != 0) {
        gOwned[index].dataOffset = offset;
        MoveOwnerOffset(index, offset); // or reclaim and heirs would take the record for another's
    }
}

bool HandleOwnedByThisProcess(uint32_t handle)
{
    uint32_t index = handle - kHandleBase;
    if (index >= kMaxHandles)
        return false;
    return gOwnerPid[index].load(std::memory_order_relaxed) == SelfPid() &&
        (gOwned[index].type != 0 || gMemBlocks[index].load(std::memory_order_acquire) != nullptr);
}

uint8_t *MemBlockOf(uint32_t handle)
{
    uint32_t index = handle - kHandleBase;
    if (index >= kMaxHandles)
        return nullptr;
    uint8_t *block = gMemBlocks[index].load(std::memory_order_acquire);
    return block && gOwnerPid[index].load(std::memory_order_relaxed) == SelfPid() ? block : nullptr;
}

void DropMemBlock(uint32_t handle)
{
    uint32_t index = handle - kHandleBase;
    if (index < kMaxHandles && gOwnerPid[index].load(std::memory_order_relaxed) == SelfPid())
        free(gMemBlocks[index].exchange(nullptr, std::memory_order_acq_rel));
}

void FreeHandle(uint32_t handle)
{
    SegmentLockScope lock;
    if (!lock.held())
        return;
    uint8_t *base = Base();
    if (!base)
        return;
    Header h;
    if (!ReadHeaderChecked(base, h))
        return;
    uint32_t index = handle - kHandleBase;
    if (index >= kMaxHandles)
        return;
    // The caller is done with the handle, whatever its entry says now.
    gOwned[index] = {};
    if (index >= h.highWater)
        return;
    const uint8_t *entry = EntryAt(base, h, index);
    const uint32_t type = ZeLoad32(entry);
    const uint32_t offset = ZeLoad32(entry + 4);
    if (type == kHandleFree)
        return;
    if (type == kHandleMemory) {
        // Another process's block is not ours to free, nor its entry.
        if (!MemBlockOf(handle))
            return;
        free(gMemBlocks[index].exchange(nullptr, std::memory_order_acq_rel));
    }
    bool corrupt = false;
    FreeEntry(base, h, index, type, offset, &corrupt);
    TrimAndShrink(base, &corrupt);
    if (corrupt)
        SetCallError(ZEB_ERR_NO_MEMORY);
}

void ReleaseAllHandles()
{
    if (!Base())
        return;
    // Only what this process made: a forked child leaves its parent's
    // handles alone. Memory handles first, each under the API lock and then
    // the segment lock, as every other caller takes them.
    const pid_t self = SelfPid();
    for (uint32_t i = 0; i < kMaxHandles; ++i)
        if (MemBlockOf(i + kHandleBase))
            ReleaseMemHandle(i + kHandleBase);

    ApiLockScope api;
    Held &seg = tSeg;
    if (!api.held() || !EnterSharedMemAccessGlobal())
        return;
    for (uint32_t i = 0; i < kMaxHandles; ++i) {
        Owned own = gOwned[i];
        if (own.type == 0 || gOwnerPid[i].load(std::memory_order_relaxed) != self)
            continue;
        uint32_t handle = i + kHandleBase;
        if (GetHandleType(handle) != own.type || GetHandleDataOffset(handle) != own.dataOffset) {
            gOwned[i] = {}; // released meanwhile, perhaps by another process
            continue;
        }
        if (own.type == kHandleSubsystem)
            ReleaseSubsystem(handle);
        if (GetHandleType(handle) == own.type && GetHandleDataOffset(handle) == own.dataOffset)
            FreeHandle(handle);
        gOwned[i] = {};
    }
    bool removed = Detach();
    if (removed && seg.depth == 1) {
        // Removing the set while holding it wakes every waiter with EIDRM;
        // they obtain a fresh set and wait on that.
        RemoveSemaphoreSet(&gSharedMemSemaphoreID);
        seg = {0, -1};
    } else {
        LeaveSharedMemAccessGlobal();
    }
}
