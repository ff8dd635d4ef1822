// libze internals shared by the facade modules: the process-shared segment
// and its locks, the handle table, the call context with its finishing
// operations and last error, asynchronous actions and memory-handle
// resolution. Nothing here is exported.
#ifndef ZE_INTERNAL_H
#define ZE_INTERNAL_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <sys/types.h>

#include <le_bytes.h>

#include "ze_core.h"
#include "runtime/runtime.h"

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
// lock has in flight (hostshare.cpp), for the next holder to settle.
constexpr uint32_t kHdrPendingRuns = 16;

// Handle entry types.
constexpr uint32_t kHandleFree = 0;
constexpr uint32_t kHandleSubsystem = 1;
constexpr uint32_t kHandleMemory = 4;
constexpr uint32_t kHandleShared = 5;

key_t GetIpcKey(char letter); // 'M' segment and set A, 'A' the API set

extern uint8_t *gpbSharedMem; // null while not attached
extern int gSharedMemID;      // -1 while not attached

// Attach (creating and formatting when needed); the caller holds the
// segment lock. Failure: call error 2.
bool AttachSharedMem();
void DetachSharedMem();
// `size` zeroed bytes in the segment (caller holds the segment lock), or
// null: last error 12 when no area is big enough; call error 12 when the
// segment is corrupt.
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

// Unaligned-safe access to shared bytes, by the tree's one helper.
inline uint32_t ZeLoad32(const void *p)
{
    return le::Load32(p);
}
inline void ZeStore32(void *p, uint32_t v)
{
    le::Store32(p, v);
}
inline uint64_t ZeLoad64(const void *p)
{
    return le::Load32(p) | uint64_t(le::Load32(p, 4)) << 32;
}
inline void ZeStore64(void *p, uint64_t v)
{
    le::Store32(p, uint32_t(v));
    le::Store32(static_cast<uint8_t *>(p) + 4, uint32_t(v >> 32));
}
inline uint16_t ZeLoad16(const void *p)
{
    return le::Load16(p);
}
inline void ZeStore16(void *p, uint16_t v)
{
    le::Store16(p, v);
}

// ------------------------------------------------------ semaphore sets

extern int gSharedMemSemaphoreID; // set A: 2 semaphores, key 'M'
extern int gApiSemaphoreID;       // API set: 4 semaphores, key 'A'

int GetSharedMemSemaphores(); // identifier, or -1
int GetApiSemaphores();       // identifier, or -1
bool CreateSemaphoreSet(int *idVariable, key_t *keyVariable, int count, int mode);
void RemoveSemaphoreSet(int *idVariable);
void CheckSemaphores();
int GetSemaphoreValue(int set, int number);     // -1 on failure
pid_t GetSemaphoreLastPid(int set, int number); // -1 on failure
int GetSharedMemAttachCount();                  // -1 on failure

// The timed wait and the release on a given set (raw; prefer the locks
// below). EnterSemaphore is true only when the semaphore was really taken.
bool EnterSemaphore(int set, int number);
bool LeaveSemaphore(int set, int number);

// ----------------------------------------------------------------- locks
// Lock order: api_mutex, API lock (API set sem 0), segment lock (set A sem
// 0). The API lock and the segment lock nest per thread; each is released
// only by the thread that took it, on the set it took.

// Cross-process API lock; mode 1 also calls the lock hooks. False when the
// wait failed (the caller must not go on); true without a semaphore only
// when no API set can be had at all.
bool EnterApiLock(int mode);
void LeaveApiLock(int mode);
bool EnterApiLockForQuery(int number);
void LeaveApiLockForQuery(int number);
void LeaveApiLockIfHeld(int skip);
bool ApiLockHeldByThisThread();

// Segment lock. False when set A cannot be had or the wait failed (call
// error 12 unless there is no set at all).
bool EnterSharedMemAccessGlobal();
void LeaveSharedMemAccessGlobal();
bool SegmentLockHeldByThisThread();

// Scoped forms.
class MutexScope {
public:
    explicit MutexScope(pthread_mutex_t &mutex) : mutex_(mutex) { pthread_mutex_lock(&mutex_); }
    ~MutexScope() { pthread_mutex_unlock(&mutex_); }
    MutexScope(const MutexScope &) = delete;
    MutexScope &operator=(const MutexScope &) = delete;

private:
    pthread_mutex_t &mutex_;
};

class ApiMutexScope : public MutexScope {
public:
    ApiMutexScope() : MutexScope(api_mutex) {}
};

class ApiLockScope {
public:
    ApiLockScope() : held_(EnterApiLock(1)) {}
    ~ApiLockScope()
    {
        if (held_)
            LeaveApiLock(1);
    }
    bool held() const { return held_; }
    ApiLockScope(const ApiLockScope &) = delete;
    ApiLockScope &operator=(const ApiLockScope &) = delete;

private:
    bool held_;
};

// Files are read before the cross-process lock is taken, never under it: a
// slow file (a FIFO, a hung mount) would otherwise hold up every process.
namespace ze {
void PrepareSides();   // the port driver and network sides look at their files
void SidesCallEnded(); // ... and hear that the call is over
void PreloadProfile(); // the runtime profile, read once per process
} // namespace ze
enum ApiReads : unsigned {
    kReadsNothing = 0,
    kReadsSides = 1,
    kReadsProfile = 2
};

// The frame of an exported function that takes both locks. When held() is
// false the function must return its failure value at once after
// FailWithoutLock() (the call context is not ours then). `reads` names the
// files the call may read (ApiReads), read first.
class ApiFrame {
public:
    explicit ApiFrame(unsigned reads = kReadsNothing) : reads_(reads)
    {
        pthread_mutex_lock(&api_mutex);
        if (reads & kReadsSides)
            ze::PrepareSides();
        if (reads & kReadsProfile)
            ze::PreloadProfile();
        held_ = EnterApiLock(1);
    }
    ~ApiFrame()
    {
        if (held_)
            LeaveApiLock(1);
        if (reads_ & kReadsSides)
            ze::SidesCallEnded();
        pthread_mutex_unlock(&api_mutex);
    }
    bool held() const { return held_; }
    ApiFrame(const ApiFrame &) = delete;
    ApiFrame &operator=(const ApiFrame &) = delete;

private:
    unsigned reads_;
    bool held_;
};

class SegmentLockScope {
public:
    SegmentLockScope() : held_(EnterSharedMemAccessGlobal()) {}
    ~SegmentLockScope()
    {
        if (held_)
            LeaveSharedMemAccessGlobal();
    }
    bool held() const { return held_; }
    SegmentLockScope(const SegmentLockScope &) = delete;
    SegmentLockScope &operator=(const SegmentLockScope &) = delete;

private:
    bool held_;
};

// Sets the last error (12) for a call that could not get its lock.
void FailWithoutLock();

// SleepMicroseconds: below 10 gives up the processor once.
void SleepMicroseconds(unsigned count);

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

// Bits of a subsystem record's flags: a server reached through this
// process's remote slot, and a network subsystem.
constexpr uint32_t kSubsystemRemoteSlot = 0x02;
constexpr uint32_t kSubsystemNetwork = 0x80;

// Subsystem record (44 bytes, shared layout; lies unaligned in the segment).
struct __attribute__((packed)) SubSystemRecord {
    uint32_t subsystemFlags; // bits 0-2 type (1 local); 2 remote slot; 0x82 network
    uint32_t optionBits;
    uint32_t defaultFlags;
    uint32_t reserved12;
    uint32_t reserved16;
    uint32_t remoteHandle;
    uint8_t networkData[16]; // the network side's
    uint32_t remoteSlot;
};
static_assert(sizeof(SubSystemRecord) == 44, "SubSystemRecord is 44 bytes");
static_assert(offsetof(SubSystemRecord, remoteHandle) == 20, "layout");
static_assert(offsetof(SubSystemRecord, remoteSlot) == 40, "layout");

// Entry with `size` zeroed bytes of data (type 4 in the process, others in
// the segment); the handle goes to *handle (0 on failure, call error 2, or
// 12 for a corrupt segment). Size 0: the entry's address, dataOffset 0.
void *AllocHandle(uint32_t type, uint32_t size, uint32_t *handle);
void *GetHandleData(uint32_t handle); // null when not valid
// A copy of a subsystem handle's record, read once under the segment lock,
// and its address in the segment (which names the subsystem); 0, or the
// call error (1 no subsystem handle, 12 an entry outside the segment).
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

// ------------------------------------------------------------ call frame

struct AsyncAction {
    AsyncAction *next;
    AsyncAction **backLink;
    const SubSystemRecord *record;
    int32_t id;
    uint32_t state; // 2 complete
    uint32_t error;
    uint32_t result;
};

struct CallContext {
    uint32_t subsystemFlags = 0;
    int32_t callError = 0;
    uint32_t effectiveFlags = 0;
    uint32_t defaultFlagMask = 0xFFFFFFFFu;
    uint32_t baseFlags = 0;
    int32_t portNumber = -1; // the port functions' selected port
    int32_t portSelection = -1;
    AsyncAction *pendingAction = nullptr;
    bool isAsynchronous = false;
    uint32_t handle = 0; // what the network side receives
    // The call's subsystem record: a copy, so that what another process
    // writes into the segment meanwhile is never read half.
    const SubSystemRecord *record = nullptr;
    SubSystemRecord recordCopy = {};
    // The record's address in the segment (or gsysZedLocal): the subsystem's
    // identity, for its asynchronous actions.
    const SubSystemRecord *recordKey = nullptr;
    uint8_t level = 0;
    void *remoteSystem = nullptr;
    // The network side accepted the call asynchronously: it ends with its
    // action completed by the call's outcome.
    bool accepted = false;
};

extern CallContext gctxCall;
extern SubSystemRecord gsysZedLocal; // handle 1

void ResetCallContext();
bool BeginCall(uint32_t flags);
bool BeginHandleCall(uint32_t handle, uint32_t flags);
inline void SetCallError(int32_t e)
{
    gctxCall.callError = e;
}
inline int32_t CallError()
{
    return gctxCall.callError;
}
// True when the call's subsystem is a key server (bits 1 or 7 of its
// flags), false for the local subsystem.
inline bool CallOnServer()
{
    return (gctxCall.subsystemFlags & (kSubsystemRemoteSlot | kSubsystemNetwork)) != 0;
}

int32_t EndCallBool();
uint32_t EndCallValue(uint32_t value);
uint32_t EndCallLength(uint32_t length);
uint32_t EndCallAny(uint32_t value);

AsyncAction *CreateAction();
void FreeAction(AsyncAction *action);
void FreeSystemActions(const SubSystemRecord *record);
AsyncAction *LookUpAction(int32_t id);
bool FindAction(int32_t id);

// The last error without any lock. Inside the library errors are stored
// with this, never with the exported ZebSetLastError.
void StoreLastError(uint32_t code);
uint32_t LoadLastError();

void *AllocMemory(size_t size); // malloc; failure: call error 12
// strlen+1 when that is at most limit; else call error 36 and 0. Reads at
// most limit bytes.
uint32_t CheckStringLength(const char *text, uint32_t limit);
// Copies at most size-1 characters and a NUL.
void CopyString(char *destination, size_t size, const char *source);
// Copies n bytes and a NUL (n+1 written).
void CopyStringN(char *destination, const char *source, size_t n);

// ----------------------------------------------------------- memory handles

constexpr uint32_t kNoCapacityLimit = 0xFFFFFFFFu;

// Replaces a memory-handle argument (any value 1..65535) by the address of
// its block's data and reports the room behind it in *capacity
// (kNoCapacityLimit for a plain address). A value in that range that is not
// this process's memory handle: call error 1, false.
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

void FreeMemory(void *pointer); // free unless null

#endif
