// libze internals: the process-shared segment, its blocks and the handle
// table in it, and this process's remote system slots. Nothing here is
// exported.
#ifndef ZE_HOSTSHARE_H
#define ZE_HOSTSHARE_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include "subsystem.h"

// ---------------------------------------------------------------- segment

constexpr uint32_t kSegmentSize = 262144;
constexpr uint32_t kBlockSize = 32;
constexpr uint32_t kBlockCount = kSegmentSize / kBlockSize; // block 0 is the header
constexpr uint32_t kMaxHandles = 10000;
constexpr uint32_t kHandleBase = 16;     // handle = entry index + 16
constexpr uint32_t kHandleEntrySize = 8; // u32 type, u32 dataOffset

// Header field offsets (u32, little-endian).
constexpr uint32_t kHdrHandleCapacity = 0;
constexpr uint32_t kHdrHandleHighWater = 4;
constexpr uint32_t kHdrHandleTableOffset = 8;
constexpr uint32_t kHdrFirstFreeBlock = 12;
// Bytes 16-31, zero in a formatted segment: the runs a holder of the segment
// lock has in flight (segment.cpp), for the next holder to settle.
constexpr uint32_t kHdrPendingRuns = 16;

// Handle entry types.
constexpr uint32_t kHandleFree = 0;
constexpr uint32_t kHandleSubsystem = 1;
constexpr uint32_t kHandleMemory = 4;
constexpr uint32_t kHandleShared = 5;

key_t GetIpcKey(char letter); // 'M' segment and set A, 'A' the API set

extern uint8_t *gpbSharedMem;  // null while not attached
extern int gSharedMemID;       // -1 while not attached
int GetSharedMemAttachCount(); // -1 on failure

// Attach (creating and formatting when needed); the caller holds the
// segment lock. Failure: call error 2, `ZEB_ERR_NO_MORE_HANDLES`.
bool AttachSharedMem();
void DetachSharedMem();
// `size` zeroed bytes in the segment (caller holds the segment lock), or
// null: last error 12, `ZEB_ERR_NO_MEMORY`, when no area is big enough; call
// error 12 when the segment is corrupt.
void *AllocSharedBlocks(uint32_t size);
// Frees the run whose data starts at `address`; anything else is ignored.
void FreeSharedBlocks(void *address);
// gpbSharedMem + offset, or null when not attached or offset is outside.
uint8_t *SharedMemPointer(uint32_t offset);
// True when [p, p+len) lies inside this process's attachment.
bool SharedMemContains(const void *p, size_t len);
// True when the segment is attached and its header fails the bounds checks.
bool SharedSegmentCorrupt();

// Header accessors (no lock; the caller holds the segment lock).
uint32_t GetHandleCapacity();
uint32_t GetHandleHighWater();
uint32_t GetFirstFreeBlock();
void SetHandleCapacity(uint32_t v);
void SetHandleHighWater(uint32_t v);
void SetFirstFreeBlock(uint32_t v);
void IncHandleHighWater();
uint8_t *GetHandleTable(); // null when not attached or out of bounds
uint8_t *GetFirstFreeBlockAddress();

// Test seam of the white-box tests: called at each step of a change to the
// segment, so that a test can end the process there. Null otherwise.
extern void (*gSegmentStepHook)(const char *step);
inline void SegmentStep(const char *step)
{
    if (gSegmentStepHook)
        gSegmentStepHook(step);
}

// ------------------------------------------------------- remote systems

// Value of slot *index (allocating the table on first use); an index above
// 0xFFFE is returned unchanged.
uintptr_t GetRemoteSystem(const uint32_t *index);
// Value of a used slot 1..0xFFFE, else null: what a call context may use.
void *LookUpRemoteSystem(uint32_t index);
// Puts value into the first free slot; its index, 0 when none.
uint32_t AddRemoteSystem(uintptr_t value);
void RemoveRemoteSystem(uintptr_t value);
void FreeRemoteSystems();

// ----------------------------------------------------------- handle table

// Entry with `size` zeroed bytes of data (type 4 in the process, others in
// the segment); the handle goes to *handle (0 on failure, call error 2,
// `ZEB_ERR_NO_MORE_HANDLES`, or 12, `ZEB_ERR_NO_MEMORY`, for a corrupt
// segment). Size 0: the entry's address, dataOffset 0.
void *AllocHandle(uint32_t type, uint32_t size, uint32_t *handle);
void *GetHandleData(uint32_t handle); // null when not valid
// A copy of a subsystem handle's record, read once under the segment lock,
// and its address in the segment (which names the subsystem); 0, or the
// call error (1, `ZEB_ERR_INVALID_HANDLE`: no subsystem handle; 12,
// `ZEB_ERR_NO_MEMORY`: an entry outside the segment).
uint32_t ReadSubsystemRecord(uint32_t handle, SubSystemRecord *copy, const SubSystemRecord **key);
uint32_t GetHandleType(uint32_t handle); // 0 when not valid or not attached; no lock
uint32_t GetHandleDataOffset(uint32_t handle);
void SetHandleDataOffset(uint32_t handle, uint32_t offset);
void FreeHandle(uint32_t handle);
// Releases this process's handles and ends its use of the segment (only in
// the process that attached).
void ReleaseAllHandles();
// True when this process allocated the handle and still has it.
bool HandleOwnedByThisProcess(uint32_t handle);
// The block of this process's memory handle (capacity u16, then the data),
// or null; does not look at the shared entry.
uint8_t *MemBlockOf(uint32_t handle);
// Frees that block without touching the shared entry (which then stays
// reserved); for when the segment lock cannot be had.
void DropMemBlock(uint32_t handle);

#endif
