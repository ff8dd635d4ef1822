// The shared segment itself (hostshare.h): attaching, formatting, detaching
// and removing it, its block allocator, and the runs in flight that make a
// kill inside the segment lock harmless. Of the handle table it reads only
// which runs the entries name; the owner records come and go with it.
#include "hostshare.h"

#include <errno.h>
#include <initializer_list>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include "callframe.h"
#include "hostshare_parts.h"
#include "locks.h"
#include "runtime.h"

uint8_t *gpbSharedMem = nullptr;
void (*gSegmentStepHook)(const char *step) = nullptr;
int gSharedMemID = -1;

namespace hostshare {

// -------------------------------------------------------------- segment
//
// Crash consistency: a process may be killed at any point inside the segment
// lock (SEM_UNDO gives the lock back, not the half-done change). Every change
// is ordered so that each state in between is a valid segment, and the runs
// in flight (handed out but not yet named by the header or an entry, or no
// longer named but not yet free) are recorded in the header's spare bytes;
// the next holder frees those that nothing names.

bool ReadHeader(const uint8_t *base, Header &h)
{
    h.capacity = ZeLoad32(base + kHdrHandleCapacity);
    h.highWater = ZeLoad32(base + kHdrHandleHighWater);
    h.tableOffset = ZeLoad32(base + kHdrHandleTableOffset);
    h.firstFree = ZeLoad32(base + kHdrFirstFreeBlock);
    if (h.capacity > kMaxHandles || h.highWater > h.capacity)
        return false;
    // A capacity of 0 leaves the offset stale; it is not used then.
    if (h.capacity != 0 &&
        (h.tableOffset < kBlockSize ||
            uint64_t(h.tableOffset) + uint64_t(h.capacity) * kHandleEntrySize > kSegmentSize))
        return false;
    return true;
}

namespace {

uint32_t PendingCheck(uint64_t v)
{
    return uint32_t((v * 0x9E3779B97F4A7C15ull) >> 52) | 1;
}

inline uint64_t *PendingWord(uint8_t *base, PendingSlot slot)
{
    return reinterpret_cast<uint64_t *>(base + kHdrPendingRuns + 8 * slot);
}

} // namespace

void SetPending(uint8_t *base, PendingSlot slot, Run a, Run b)
{
    uint64_t v = uint64_t(a.first) | uint64_t(a.count) << 13 | uint64_t(b.first) << 26 |
        uint64_t(b.count) << 39;
    __atomic_store_n(
        PendingWord(base, slot), v | uint64_t(PendingCheck(v)) << 52, __ATOMIC_RELAXED);
    SegmentStep("pending.set");
}

bool ReadPending(uint8_t *base, PendingSlot slot, Run runs[2])
{
    uint64_t v = __atomic_load_n(PendingWord(base, slot), __ATOMIC_RELAXED);
    uint64_t fields = v & ((uint64_t(1) << 52) - 1);
    if (v == 0 || uint32_t(v >> 52) != PendingCheck(fields))
        return false;
    const uint32_t mask = (1u << 13) - 1;
    runs[0] = {uint32_t(fields) & mask, uint32_t(fields >> 13) & mask};
    runs[1] = {uint32_t(fields >> 26) & mask, uint32_t(fields >> 39) & mask};
    return true;
}

void ClearPending(uint8_t *base, PendingSlot slot)
{
    __atomic_store_n(PendingWord(base, slot), uint64_t(0), __ATOMIC_RELAXED);
    SegmentStep("pending.cleared");
}

namespace {

// Walks the data blocks in address order, free areas (from the chain) and
// used runs (from their first links) in turn. onFree(start, length,
// lastLink, previousAreaLast) and onUsed(start, n, previousAreaLast,
// nextFree) return false to stop. False when the segment is inconsistent.
template<class OnFree, class OnUsed>
bool WalkSegment(const uint8_t *base, OnFree onFree, OnUsed onUsed)
{
    uint64_t nextFree = uint64_t(ZeLoad32(base + kHdrFirstFreeBlock)) + 1;
    uint32_t b = 1;
    uint32_t prevLast = 0; // 0: none (the chain's head is the header field)
    while (b < kBlockCount) {
        if (b == nextFree) {
            uint32_t start = b;
            uint16_t link;
            for (;;) {
                link = Link(base, b);
                if (link == 0)
                    return false;
                if (link == 1 && b + 1 < kBlockCount) {
                    ++b;
                    continue;
                }
                break;
            }
            if (!onFree(start, b - start + 1, uint32_t(link), prevLast))
                return true;
            nextFree = uint64_t(b) + link;
            prevLast = b;
            ++b;
        } else {
            if (nextFree < b)
                return false;
            uint32_t n = Link(base, b);
            uint64_t limit = nextFree < kBlockCount ? nextFree : kBlockCount;
            if (n == 0 || b + n > limit)
                return false;
            if (!onUsed(b, n, prevLast, nextFree))
                return true;
            b += n;
        }
    }
    return true;
}

inline bool Overlap(uint64_t a, uint64_t aLength, uint64_t b, uint64_t bLength)
{
    return aLength != 0 && bLength != 0 && a < b + bLength && b < a + aLength;
}

} // namespace

void *AllocBlocks(uint32_t size, bool *corrupt, PendingSlot slot, Run companion, Avoid avoid)
{
    uint8_t *base = gpbSharedMem;
    uint64_t n = RunBlocks(size);
    if (n > kBlockCount - 1)
        return nullptr;
    bool found = false;
    uint32_t start = 0, length = 0, lastLink = 0, prev = 0;
    bool ok = WalkSegment(
        base,
        [&](uint32_t s, uint32_t len, uint32_t link, uint32_t p) {
            if (len < n ||
                Overlap(uint64_t(s) * kBlockSize, n * kBlockSize, avoid.offset, avoid.length))
                return true;
            found = true;
            start = s;
            length = len;
            lastLink = link;
            prev = p;
            return false;
        },
        [](uint32_t, uint32_t, uint32_t, uint64_t) { return true; });
    if (!ok) {
        *corrupt = true;
        return nullptr;
    }
    if (!found)
        return nullptr;
    SetPending(base, slot, {start, uint32_t(n)}, companion);
    // Unlinked first: until its first link says n, the run reads as used
    // runs of one block (the last one up to the next free block).
    uint32_t last = start + uint32_t(n) - 1;
    uint64_t next = uint64_t(last) + (length == n ? lastLink : 1);
    if (next > kBlockCount)
        next = kBlockCount;
    if (prev == 0)
        ZeStore32(base + kHdrFirstFreeBlock, uint32_t(next - 1));
    else
        SetLink(base, prev, uint32_t(next - prev));
    SegmentStep("alloc.unlinked");
    SetLink(base, start, uint32_t(n));
    SegmentStep("alloc.linked");
    memset(base + DataOffsetOf(start), 0, size_t(n) * kBlockSize - 2);
    SegmentStep("alloc.zeroed");
    return base + DataOffsetOf(start);
}

uint32_t BlockOfData(const uint8_t *base, const void *address)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(address);
    uintptr_t b0 = reinterpret_cast<uintptr_t>(base);
    if (!base || a < b0 + 2 || a >= b0 + kSegmentSize)
        return 0;
    uintptr_t off = a - b0 - 2;
    if (off % kBlockSize != 0)
        return 0;
    uint32_t block = uint32_t(off / kBlockSize);
    return block < kBlockCount ? block : 0;
}

void FreeBlocks(void *address, bool *corrupt)
{
    uint8_t *base = gpbSharedMem;
    uint32_t block = BlockOfData(base, address);
    if (block == 0)
        return;
    bool found = false;
    uint32_t n = 0, pred = 0;
    uint64_t succ = 0;
    bool ok = WalkSegment(
        base, [&](uint32_t s, uint32_t len, uint32_t, uint32_t) { return s + len - 1 < block; },
        [&](uint32_t s, uint32_t count, uint32_t p, uint64_t nextFree) {
            if (s < block)
                return true;
            if (s == block) {
                found = true;
                n = count;
                pred = p;
                succ = nextFree;
            }
            return false;
        });
    if (!ok) {
        *corrupt = true;
        return;
    }
    if (!found)
        return; // not the first block of a used run: ignored
    // The run stays used until the last step links it into the chain: its
    // tail first, then its first link (making it used runs of one block, the
    // last one up to the next free block).
    uint32_t last = block + n - 1;
    uint32_t lastLink = succ < kBlockCount ? uint32_t(succ - last) : kBlockCount - last;
    memset(base + DataOffsetOf(block), 0, size_t(n) * kBlockSize - 2);
    for (uint32_t b = block + 1; b < last; ++b)
        SetLink(base, b, 1);
    if (last > block)
        SetLink(base, last, lastLink);
    SegmentStep("free.tail");
    SetLink(base, block, last > block ? 1 : lastLink);
    SegmentStep("free.head");
    if (pred != 0)
        SetLink(base, pred, block - pred);
    else
        ZeStore32(base + kHdrFirstFreeBlock, block - 1);
    SegmentStep("free.linked");
}

namespace {

// True when the header or an entry names the run as its data.
bool RunNamed(uint8_t *base, const Header &h, uint32_t first)
{
    const uint32_t offset = DataOffsetOf(first);
    if (h.capacity != 0 && h.tableOffset == offset)
        return true;
    for (uint32_t i = 0; i < h.highWater; ++i) {
        const uint8_t *entry = EntryAt(base, h, i);
        uint32_t type = ZeLoad32(entry);
        if ((type == kHandleSubsystem || type == kHandleShared) && ZeLoad32(entry + 4) == offset)
            return true;
    }
    return false;
}

// Frees a run in flight that nothing names, in whatever state its owner
// left it: still free, used runs of one block, or one used run.
void SettleRun(uint8_t *base, const Header &h, Run r)
{
    if (r.count == 0 || r.first == 0 || r.first + r.count > kBlockCount ||
        RunNamed(base, h, r.first))
        return;
    bool used = false;
    WalkSegment(
        base, [&](uint32_t s, uint32_t len, uint32_t, uint32_t) { return s + len <= r.first; },
        [&](uint32_t s, uint32_t, uint32_t, uint64_t nextFree) {
            if (s < r.first)
                return true;
            used = s == r.first && r.first + r.count <= nextFree;
            return false;
        });
    if (!used)
        return;
    SetLink(base, r.first, r.count);
    bool corrupt = false;
    FreeBlocks(base + DataOffsetOf(r.first), &corrupt);
}

} // namespace

void SettlePending(uint8_t *base)
{
    Run runs[4];
    int n = 0;
    bool any = false;
    for (PendingSlot slot : {kDataRun, kTableRuns}) {
        if (__atomic_load_n(PendingWord(base, slot), __ATOMIC_RELAXED) == 0)
            continue;
        any = true;
        if (ReadPending(base, slot, runs + n))
            n += 2;
    }
    if (!any)
        return;
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && runs[j].first < runs[j - 1].first; --j)
            std::swap(runs[j], runs[j - 1]);
    for (int i = 0; i < n; ++i) {
        Header h;
        if (ReadHeader(base, h))
            SettleRun(base, h, runs[i]);
    }
    ClearPending(base, kDataRun);
    ClearPending(base, kTableRuns);
}

namespace {

void Format(uint8_t *base)
{
    memset(base, 0, kSegmentSize);
    for (uint32_t b = 1; b < kBlockCount; ++b)
        SetLink(base, b, 1);
}

bool PlainlyUnformatted(const uint8_t *base)
{
    return ZeLoad32(base + kHdrHandleCapacity) == 0 && ZeLoad32(base + kHdrFirstFreeBlock) == 0 &&
        Link(base, 1) == 0;
}

// Removes the segment, and the owner records with it: they live exactly as
// long as the segment, whoever else keeps it attached.
void RemoveSegment(int id)
{
    shmctl(id, IPC_RMID, nullptr);
    const int owners = shmget(GetIpcKey('O'), 0, 0);
    if (owners >= 0)
        shmctl(owners, IPC_RMID, nullptr);
}

} // namespace

bool Detach()
{
    uint8_t *base = Base();
    if (!base)
        return false;
    int id = gSharedMemID;
    __atomic_store_n(&gpbSharedMem, nullptr, __ATOMIC_RELEASE);
    StoreInt(&gSharedMemID, -1);
    shmdt(base);
    DetachOwners();
    struct shmid_ds ds;
    if (shmctl(id, IPC_STAT, &ds) == 0 && ds.shm_nattch == 0) {
        RemoveSegment(id);
        return true;
    }
    return false;
}

} // namespace hostshare

using namespace hostshare;

key_t GetIpcKey(char letter)
{
    return letter == 'M' ? key_t(0x41076D05) : key_t(0x41076CB8 + letter);
}

int GetSharedMemAttachCount()
{
    int id = LoadInt(&gSharedMemID);
    struct shmid_ds ds;
    if (id < 0 || shmctl(id, IPC_STAT, &ds) != 0)
        return -1;
    return int(ds.shm_nattch);
}

// --------------------------------------------------------------- segment

bool AttachSharedMem()
{
    if (Base())
        return true;
    if (ProcessEnded()) {
        SetCallError(ZEB_ERR_NO_MORE_HANDLES);
        return false;
    }
    int id = shmget(GetIpcKey('M'), kSegmentSize, IPC_CREAT | kShmMode);
    if (id < 0) {
        SetCallError(ZEB_ERR_NO_MORE_HANDLES);
        return false;
    }
    void *p = shmat(id, nullptr, SHM_RND);
    struct shmid_ds ds;
    if (p == reinterpret_cast<void *>(-1)) {
        if (shmctl(id, IPC_STAT, &ds) == 0 && ds.shm_nattch == 0)
            RemoveSegment(id);
        SetCallError(ZEB_ERR_NO_MORE_HANDLES);
        return false;
    }
    uint8_t *base = static_cast<uint8_t *>(p);
    bool sole = shmctl(id, IPC_STAT, &ds) == 0 && ds.shm_nattch == 1;
    const bool format = sole || PlainlyUnformatted(base);
    if (format)
        Format(base);
    AttachOwners(format);
    StoreInt(&gSharedMemID, id);
    __atomic_store_n(&gpbSharedMem, base, __ATOMIC_RELEASE);
    if (!format && SegmentLockHeldByThisThread())
        SettlePending(base);
    return true;
}

void DetachSharedMem()
{
    Detach();
}

void *AllocSharedBlocks(uint32_t size)
{
    if (!Base() && !AttachSharedMem()) {
        StoreLastError(ZEB_ERR_NO_MEMORY);
        return nullptr;
    }
    bool corrupt = false;
    void *p = AllocBlocks(size, &corrupt, kDataRun);
    if (p)
        ClearPending(gpbSharedMem, kDataRun); // the caller's run from here on
    if (!p) {
        StoreLastError(ZEB_ERR_NO_MEMORY);
        if (corrupt)
            SetCallError(ZEB_ERR_NO_MEMORY);
    }
    return p;
}

void FreeSharedBlocks(void *address)
{
    if (!Base() && !AttachSharedMem())
        return;
    uint8_t *base = gpbSharedMem;
    bool corrupt = false;
    if (uint32_t block = BlockOfData(base, address)) {
        SetPending(base, kDataRun, {block, Link(base, block)});
        FreeBlocks(address, &corrupt);
        ClearPending(base, kDataRun);
    }
    if (corrupt)
        SetCallError(ZEB_ERR_NO_MEMORY);
}

uint8_t *SharedMemPointer(uint32_t offset)
{
    uint8_t *base = Base();
    return base && offset < kSegmentSize ? base + offset : nullptr;
}

bool SharedMemContains(const void *p, size_t len)
{
    uintptr_t base = reinterpret_cast<uintptr_t>(Base());
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    return base != 0 && a >= base && len <= kSegmentSize && a - base <= kSegmentSize - len;
}

bool SharedSegmentCorrupt()
{
    uint8_t *base = Base();
    Header h;
    return base && !ReadHeader(base, h);
}

uint32_t GetHandleCapacity()
{
    return Base() ? ZeLoad32(Base() + kHdrHandleCapacity) : 0;
}
uint32_t GetHandleHighWater()
{
    return Base() ? ZeLoad32(Base() + kHdrHandleHighWater) : 0;
}
uint32_t GetFirstFreeBlock()
{
    return Base() ? ZeLoad32(Base() + kHdrFirstFreeBlock) : 0;
}
void SetHandleCapacity(uint32_t v)
{
    if (Base())
        ZeStore32(Base() + kHdrHandleCapacity, v);
}
void SetHandleHighWater(uint32_t v)
{
    if (Base())
        ZeStore32(Base() + kHdrHandleHighWater, v);
}
void SetFirstFreeBlock(uint32_t v)
{
    if (Base())
        ZeStore32(Base() + kHdrFirstFreeBlock, v);
}
void IncHandleHighWater()
{
    SetHandleHighWater(GetHandleHighWater() + 1);
}

uint8_t *GetHandleTable()
{
    uint8_t *base = Base();
    Header h;
    if (!base || !ReadHeader(base, h) || h.capacity == 0)
        return nullptr;
    return base + h.tableOffset;
}

uint8_t *GetFirstFreeBlockAddress()
{
    uint32_t ffb = GetFirstFreeBlock();
    if (ffb >= kBlockCount - 1)
        return nullptr;
    return SharedMemPointer((ffb + 1) * kBlockSize);
}
