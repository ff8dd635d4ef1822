// What the pieces of the shared segment's code share among themselves
// (locks.cpp, segment.cpp, handletable.cpp, owners.cpp); the rest of libze
// sees hostshare.h and locks.h only.
//
// Nothing read from the segment is trusted: any local user may write it, so
// every offset, link, index and count is bounds-checked before it becomes an
// address or a loop bound, and a segment that fails a check makes the call
// fail with error 12, `ZEB_ERR_NO_MEMORY`.
#ifndef ZE_HOSTSHARE_PARTS_H
#define ZE_HOSTSHARE_PARTS_H

#include <atomic>
#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include "hostshare.h"
#include "zebytes.h"

namespace hostshare {

constexpr int kShmMode = 0666; // one table for every user's processes

// This process's id, kept across fork by the handler in locks.cpp (getpid()
// is a system call, and memory-handle lookups are frequent).
extern std::atomic<pid_t> gSelfPid;
pid_t SelfPid();

inline int LoadInt(const int *v)
{
    return __atomic_load_n(v, __ATOMIC_ACQUIRE);
}
inline void StoreInt(int *v, int x)
{
    __atomic_store_n(v, x, __ATOMIC_RELEASE);
}
inline uint8_t *Base()
{
    return __atomic_load_n(&gpbSharedMem, __ATOMIC_ACQUIRE);
}

// What the calling thread holds: nesting depth and the set it entered.
struct Held {
    int depth;
    int set;
};
extern thread_local Held tSeg; // the segment lock's

// -------------------------------------------------------------- segment

struct Header {
    uint32_t capacity;
    uint32_t highWater;
    uint32_t tableOffset;
    uint32_t firstFree;
};

bool ReadHeader(const uint8_t *base, Header &h);

inline uint8_t *EntryAt(uint8_t *base, const Header &h, uint32_t index)
{
    return base + h.tableOffset + index * kHandleEntrySize;
}

inline uint16_t Link(const uint8_t *base, uint32_t block)
{
    return ZeLoad16(base + block * kBlockSize);
}
inline void SetLink(uint8_t *base, uint32_t block, uint32_t v)
{
    ZeStore16(base + block * kBlockSize, static_cast<uint16_t>(v));
}
inline uint32_t RunBlocks(uint64_t bytes)
{
    return uint32_t((bytes + 2 + kBlockSize - 1) / kBlockSize);
}
inline uint32_t DataOffsetOf(uint32_t block)
{
    return block * kBlockSize + 2;
}

// ------------------------------------------------------- runs in flight
// Two slots of one aligned 64-bit word each, written with one store so that
// a kill leaves the old or the new record: kDataRun for the data of a handle,
// kTableRuns for the old and the new run of a table being moved. A word
// holds two runs (first block and block count, 13 bits each) and a check of
// 12 bits; 0 is no record, a word that fails the check is ignored.

enum PendingSlot {
    kDataRun,
    kTableRuns
};

struct Run {
    uint32_t first;
    uint32_t count;
};

void SetPending(uint8_t *base, PendingSlot slot, Run a, Run b = {0, 0});
// The two runs of a slot; false when it holds none (or fails the check).
bool ReadPending(uint8_t *base, PendingSlot slot, Run runs[2]);
void ClearPending(uint8_t *base, PendingSlot slot);

// Bytes of the segment that a new run must not lie over (the table it
// replaces, wherever a forged header put it).
struct Avoid {
    uint64_t offset;
    uint64_t length;
};

// Hands out n blocks, first fit; the run is recorded in `slot` (with
// `companion`) before the first write, and stays recorded for the caller.
void *AllocBlocks(
    uint32_t size, bool *corrupt, PendingSlot slot, Run companion = {0, 0}, Avoid avoid = {0, 0});

// The first block of the run whose data is at `address`, or 0.
uint32_t BlockOfData(const uint8_t *base, const void *address);
void FreeBlocks(void *address, bool *corrupt);

// Completes what a holder killed inside the lock left in flight. The runs
// in address order: a run cut short may hide the runs after it, up to the
// next free block, until it is settled.
void SettlePending(uint8_t *base);

// Detaches; true when this removed the segment (no process attached).
bool Detach();

// ------------------------------------------------------- process-local
// Blocks of this process's memory handles, by entry index: the shared entry
// only reserves the value (a 32-bit offset cannot hold a heap address).
extern std::atomic<uint8_t *> gMemBlocks[kMaxHandles];
// The process that made each entry: a forked child inherits the lists but
// neither the blocks' ownership nor the right to release its parent's.
extern std::atomic<pid_t> gOwnerPid[kMaxHandles];

// Subsystem and shared-block entries this process made, so that the exit
// clean-up releases its own and nobody else's, and the owner record written
// for each (whether one was, and its start time), by which a forked child
// knows whether its parent's entry is still that handle. Guarded by the
// segment lock.
struct Owned {
    uint32_t type;
    uint32_t dataOffset;
    bool recorded;
    uint64_t start;
};
extern Owned gOwned[kMaxHandles];

// ---------------------------------------------------------- handle table

// Releases entry `index` and its data: the entry first, then the data, so
// that no entry ever names a free run. A data run already in flight (that of
// a handle being made while the table is reclaimed) stays recorded.
void FreeEntry(
    uint8_t *base, const Header &h, uint32_t index, uint32_t type, uint32_t offset, bool *corrupt);

// Lowers the high water mark over the free entries at the top, then gives
// the table back what it no longer needs.
void TrimAndShrink(uint8_t *base, bool *corrupt);

// ---------------------------------------------------------- owner records

// Records this process as the maker of entry `index`; false when there are
// no records. `start` receives the start time written.
bool RecordOwner(uint32_t index, uint32_t type, uint32_t dataOffset, uint64_t *start);
// The entry `index` of this process's making now holds its data at dataOffset.
void MoveOwnerOffset(uint32_t index, uint32_t dataOffset);
void ForgetOwner(uint32_t index);
void AttachOwners(bool formatted);

// Only detaches: the records go when the segment goes (RemoveSegment).
void DetachOwners();

// True when this process inherited entry `index` from the process that made
// it (a forked child's copy of its parent's handle) and the owner record no
// longer names that maker: the parent released it at its exit, or it was
// reclaimed once the parent was gone, and the value may now name another
// process's handle. The caller holds the segment lock.
bool InheritedEntryLost(uint32_t index);

// At most once a second, when the table is about to grow.
bool ReclaimDue();

// Frees the entries whose owner no longer runs, as any free does, under the
// segment lock; how many.
uint32_t ReclaimDeadOwners(uint8_t *base, bool *corrupt);

} // namespace hostshare

#endif
