// Process-shared segment, block allocator, semaphore sets and locks, remote
// system slots and the handle table.
//
// Nothing read from the segment is trusted: any local user may write it, so
// every offset, link, index and count is bounds-checked before it becomes an
// address or a loop bound, and a segment that fails a check makes the call
// fail with error 12.
#include "internal.h"

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <vector>
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

uint8_t *gpbSharedMem = nullptr;
void (*gSegmentStepHook)(const char *step) = nullptr;
int gSharedMemID = -1;
int gSharedMemSemaphoreID = -1;
int gApiSemaphoreID = -1;

namespace {

constexpr int kShmMode = 0666; // one table for every user's processes

// This process's id, kept across fork by the handler below (getpid() is a
// system call, and memory-handle lookups are frequent).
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

// ---------------------------------------------------------------- sets

enum SetKind {
    kSetA,
    kApiSet
};

struct SetInfo {
    int *var;
    char letter;
    int count;
};

SetInfo Info(SetKind kind)
{
    return kind == kSetA ? SetInfo {&gSharedMemSemaphoreID, 'M', 2}
                         : SetInfo {&gApiSemaphoreID, 'A', 4};
}

pthread_mutex_t gSetMutex = PTHREAD_MUTEX_INITIALIZER;

union SemArg {
    int val;
    struct semid_ds *buf;
    unsigned short *array;
};

int ObtainSet(SetKind kind)
{
    SetInfo s = Info(kind);
    int id = LoadInt(s.var);
    if (id >= 0)
        return id;
    MutexScope guard(gSetMutex);
    id = LoadInt(s.var);
    if (id < 0) {
        key_t key = GetIpcKey(s.letter);
        CreateSemaphoreSet(s.var, &key, s.count, IPC_CREAT | IPC_EXCL | kShmMode);
        id = LoadInt(s.var);
    }
    return id;
}

// Forgets an identifier that turned out to be gone (unless another thread
// has already replaced it).
void InvalidateSet(SetKind kind, int staleId)
{
    int expected = staleId;
    __atomic_compare_exchange_n(
        Info(kind).var, &expected, -1, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
}

enum WaitResult {
    kWaitOk,
    kWaitRemoved,
    kWaitNoMemory,
    kWaitFailed
};

WaitResult TimedWait(int id, int number)
{
    struct sembuf op;
    op.sem_num = static_cast<unsigned short>(number);
    op.sem_op = -1;
    op.sem_flg = SEM_UNDO | IPC_NOWAIT;
    // A lock held for a short call is usually free again within a few
    // tries; sleeping in the kernel and being woken costs far more.
    for (int spin = 0; spin < 16; ++spin) {
        if (semop(id, &op, 1) == 0)
            return kWaitOk;
        if (errno != EAGAIN && errno != EINTR)
            break;
        sched_yield();
    }
    op.sem_flg = SEM_UNDO;
    for (;;) {
        struct timespec timeout = {60, 1000};
        if (semtimedop(id, &op, 1, &timeout) == 0)
            return kWaitOk;
        switch (errno) {
        case EINTR:
            SleepMicroseconds(20);
            continue;
        case EAGAIN: // the 60 seconds ran out: wait on
            continue;
        case ENOMEM:
            return kWaitNoMemory;
        case EINVAL:
        case EIDRM:
            return kWaitRemoved;
        default:
            return kWaitFailed;
        }
    }
}

bool Release(int id, int number)
{
    if (id < 0)
        return false;
    struct sembuf op;
    op.sem_num = static_cast<unsigned short>(number);
    op.sem_op = 1;
    op.sem_flg = SEM_UNDO | IPC_NOWAIT;
    return semop(id, &op, 1) == 0;
}

// 1: taken (the identifier goes to *entered); 0: no set can be had;
// -1: the wait failed. A set removed under the waiter is obtained again and
// waited on, a bounded number of times.
int EnterSetSemaphore(SetKind kind, int number, int *entered, bool *noMemory)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        int id = ObtainSet(kind);
        if (id < 0)
            return 0;
        switch (TimedWait(id, number)) {
        case kWaitOk:
            *entered = id;
            return 1;
        case kWaitRemoved:
            InvalidateSet(kind, id);
            continue;
        case kWaitNoMemory:
            *noMemory = true;
            return -1;
        case kWaitFailed:
            return -1;
        }
    }
    return -1;
}

// What the calling thread holds: nesting depth and the set it entered.
struct Held {
    int depth;
    int set;
};
thread_local Held tApi[4] = {{0, -1}, {0, -1}, {0, -1}, {0, -1}};
thread_local Held tSeg = {0, -1};

// A forked child holds none of its parent's semaphores.
void ForgetHeldInChild()
{
    gSelfPid.store(getpid(), std::memory_order_relaxed);
    for (Held &h : tApi)
        h = {0, -1};
    tSeg = {0, -1};
}
[[maybe_unused]] const int gAtFork = pthread_atfork(nullptr, nullptr, &ForgetHeldInChild);

bool EnterApiSemaphore(int number, bool hooks)
{
    if (LockOwnerIsSelf())
        return true;
    if (hooks)
        CallEnterHook(2);
    Held &h = tApi[number];
    if (h.depth > 0) {
        ++h.depth;
        return true;
    }
    bool noMemory = false;
    int r = EnterSetSemaphore(kApiSet, number, &h.set, &noMemory);
    if (r < 0)
        return false;
    if (r == 0)
        h.set = -1; // no API set at all: the calls go on unserialised
    h.depth = 1;
    return true;
}

void LeaveApiSemaphore(int number, bool hooks)
{
    if (LockOwnerIsSelf())
        return;
    if (hooks)
        CallLeaveHook(2);
    Held &h = tApi[number];
    if (h.depth == 0 || --h.depth > 0)
        return;
    Release(h.set, number);
    h.set = -1;
}

// -------------------------------------------------------------- segment
//
// Crash consistency: a process may be killed at any point inside the segment
// lock (SEM_UNDO gives the lock back, not the half-done change). Every change
// is ordered so that each state in between is a valid segment, and the runs
// in flight (handed out but not yet named by the header or an entry, or no
// longer named but not yet free) are recorded in the header's spare bytes;
// the next holder frees those that nothing names.

struct Header {
    uint32_t capacity;
    uint32_t highWater;
    uint32_t tableOffset;
    uint32_t firstFree;
};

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

inline uint8_t *EntryAt(uint8_t *base, const Header &h, uint32_t index)
{
    return base + h.tableOffset + index * kHandleEntrySize;
}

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

uint32_t PendingCheck(uint64_t v)
{
    return uint32_t((v * 0x9E3779B97F4A7C15ull) >> 52) | 1;
}

inline uint64_t *PendingWord(uint8_t *base, PendingSlot slot)
{
    return reinterpret_cast<uint64_t *>(base + kHdrPendingRuns + 8 * slot);
}

void SetPending(uint8_t *base, PendingSlot slot, Run a, Run b = {0, 0})
{
    uint64_t v = uint64_t(a.first) | uint64_t(a.count) << 13 | uint64_t(b.first) << 26 |
        uint64_t(b.count) << 39;
    __atomic_store_n(
        PendingWord(base, slot), v | uint64_t(PendingCheck(v)) << 52, __ATOMIC_RELAXED);
    SegmentStep("pending.set");
}

// The two runs of a slot; false when it holds none (or fails the check).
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

// Bytes of the segment that a new run must not lie over (the table it
// replaces, wherever a forged header put it).
struct Avoid {
    uint64_t offset;
    uint64_t length;
};

// Hands out n blocks, first fit; the run is recorded in `slot` (with
// `companion`) before the first write, and stays recorded for the caller.
void *AllocBlocks(
    uint32_t size, bool *corrupt, PendingSlot slot, Run companion = {0, 0}, Avoid avoid = {0, 0})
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

// The first block of the run whose data is at `address`, or 0.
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

// Completes what a holder killed inside the lock left in flight. The runs
// in address order: a run cut short may hide the runs after it, up to the
// next free block, until it is settled.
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

void DetachOwners();

// Removes the segment, and the owner records with it: they live exactly as
// long as the segment, whoever else keeps it attached.
void RemoveSegment(int id)
{
    shmctl(id, IPC_RMID, nullptr);
    const int owners = shmget(GetIpcKey('O'), 0, 0);
    if (owners >= 0)
        shmctl(owners, IPC_RMID, nullptr);
}

// Detaches; true when this removed the segment (no process attached).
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

// ------------------------------------------------------- process-local
// Blocks of this process's memory handles, by entry index: the shared entry
// only reserves the value (a 32-bit offset cannot hold a heap address).
std::atomic<uint8_t *> gMemBlocks[kMaxHandles];
// The process that made each entry: a forked child inherits the lists but
// neither the blocks' ownership nor the right to release its parent's.
std::atomic<pid_t> gOwnerPid[kMaxHandles];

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
Owned gOwned[kMaxHandles];

// ---------------------------------------------------------- owner records
// Which process made each entry, so that the entries of processes that were
// killed can be reclaimed. A companion segment of this implementation (key
// 'O') keeps them, leaving the shared segment's layout as every build reads
// it. One record of 24 bytes an entry index, the same in 32- and 64-bit
// builds: u32 pid (0: no record), u32 type, u32 dataOffset, u32 pid
// namespace (0: not known), u64 start time (clock ticks after boot; 0: not
// known). Entries without a record are never reclaimed.
constexpr uint32_t kOwnerRecordSize = 24;
constexpr size_t kOwnerTableSize = size_t(kMaxHandles) * kOwnerRecordSize;
uint8_t *gpOwners = nullptr;

// The start time of a process, from /proc; false when it has no entry there.
bool StartTimeOf(pid_t pid, uint64_t *start)
{
    char path[32], text[1024];
    snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0)
        return false;
    text[n] = '\0';
    // The name in parentheses may hold anything; the start time is the 22nd
    // field, the 20th after the name.
    const char *p = strrchr(text, ')');
    for (int field = 2; p && field < 22; ++field)
        p = strchr(p + 1, ' ');
    *start = p ? strtoull(p + 1, nullptr, 10) : 0;
    return p != nullptr;
}

struct Identity {
    pid_t pid;
    uint32_t pidNamespace; // 0: not known
    uint64_t start;        // 0: not known
    bool procIsOurs;       // /proc numbers processes as getpid() does
};

// This process as its records name it, read again after a fork. What could
// not be read (no descriptor to spare, no /proc) is tried again at the next
// use; a /proc of another pid namespace (one that names another process
// /proc/self than getpid() does) gives no start time at all.
const Identity &Self()
{
    static Identity self = {0, 0, 0, false};
    static bool settled = false;
    const pid_t pid = SelfPid();
    if (self.pid != pid) {
        self = {pid, 0, 0, false};
        settled = false;
    }
    if (!settled) {
        struct stat st;
        if (self.pidNamespace == 0 && stat("/proc/self/ns/pid", &st) == 0)
            self.pidNamespace = uint32_t(st.st_ino);
        char link[32];
        const ssize_t n = readlink("/proc/self", link, sizeof link - 1);
        if (n > 0) {
            link[n] = '\0';
            self.procIsOurs = strtol(link, nullptr, 10) == long(pid);
            if (self.procIsOurs && !StartTimeOf(pid, &self.start))
                self.start = 0;
            settled = self.pidNamespace != 0 && (!self.procIsOurs || self.start != 0);
        }
    }
    return self;
}

// Records this process as the maker of entry `index`; false when there are
// no records. `start` receives the start time written.
bool RecordOwner(uint32_t index, uint32_t type, uint32_t dataOffset, uint64_t *start)
{
    const Identity &self = Self();
    *start = self.start;
    if (!gpOwners)
        return false;
    uint8_t *r = gpOwners + size_t(index) * kOwnerRecordSize;
    // The pid last: a record cut short is no record.
    ZeStore32(r, 0);
    ZeStore32(r + 4, type);
    ZeStore32(r + 8, dataOffset);
    ZeStore32(r + 12, self.pidNamespace);
    ZeStore64(r + 16, self.start);
    ZeStore32(r, uint32_t(self.pid));
    return true;
}

void ForgetOwner(uint32_t index)
{
    if (gpOwners)
        ZeStore32(gpOwners + size_t(index) * kOwnerRecordSize, 0);
}

void AttachOwners(bool formatted)
{
    if (!gpOwners) {
        int id = shmget(GetIpcKey('O'), kOwnerTableSize, IPC_CREAT | kShmMode);
        void *p = id < 0 ? reinterpret_cast<void *>(-1) : shmat(id, nullptr, 0);
        if (p == reinterpret_cast<void *>(-1))
            return; // no records: nothing is reclaimed
        gpOwners = static_cast<uint8_t *>(p);
    }
    if (formatted)
        memset(gpOwners, 0, kOwnerTableSize);
}

// Only detaches: the records go when the segment goes (RemoveSegment).
void DetachOwners()
{
    if (!gpOwners)
        return;
    shmdt(gpOwners);
    gpOwners = nullptr;
}

// True when the process of a record certainly no longer runs: no process of
// that pid, or, when both start times are known from a /proc of this pid
// namespace, one that started at another time.
bool OwnerGone(pid_t pid, uint64_t start, bool procIsOurs)
{
    uint64_t now = 0;
    if (start != 0 && procIsOurs && StartTimeOf(pid, &now) && now != 0)
        return now != start;
    return kill(pid, 0) != 0 && errno == ESRCH;
}

// True when this process inherited entry `index` from the process that made
// it (a forked child's copy of its parent's handle) and the owner record no
// longer names that maker: the parent released it at its exit, or it was
// reclaimed once the parent was gone, and the value may now name another
// process's handle. The caller holds the segment lock.
bool InheritedEntryLost(uint32_t index)
{
    if (index >= kMaxHandles || !gpOwners)
        return false;
    const Owned &own = gOwned[index];
    const pid_t maker = gOwnerPid[index].load(std::memory_order_relaxed);
    if (own.type == 0 || !own.recorded || maker == SelfPid())
        return false;
    const uint8_t *r = gpOwners + size_t(index) * kOwnerRecordSize;
    return pid_t(ZeLoad32(r)) != maker || ZeLoad32(r + 4) != own.type ||
        ZeLoad32(r + 8) != own.dataOffset || ZeLoad64(r + 16) != own.start;
}

// ---------------------------------------------------------- remote slots

struct RemoteSystemSlot {
    uint32_t inUse; // the slot's own index while used, 0 when free
    uintptr_t value;
};
constexpr uint32_t kRemoteSlots = 65535;
RemoteSystemSlot *gpRmtSys = nullptr;
pthread_mutex_t gRmtMutex = PTHREAD_MUTEX_INITIALIZER;

RemoteSystemSlot *RemoteTable()
{
    if (!gpRmtSys)
        gpRmtSys = static_cast<RemoteSystemSlot *>(calloc(kRemoteSlots, sizeof(RemoteSystemSlot)));
    return gpRmtSys;
}

} // namespace

key_t GetIpcKey(char letter)
{
    return letter == 'M' ? key_t(0x41076D05) : key_t(0x41076CB8 + letter);
}

// ------------------------------------------------------------ semaphores

bool CreateSemaphoreSet(int *idVariable, key_t *keyVariable, int count, int mode)
{
    if (LoadInt(idVariable) >= 0)
        return true;
    int id = semget(*keyVariable, count, mode);
    bool exclusive = id >= 0 && (mode & IPC_EXCL);
    if (id < 0 && errno == EEXIST && mode == (IPC_CREAT | IPC_EXCL | kShmMode)) {
        errno = 0;
        id = semget(*keyVariable, count, IPC_CREAT | kShmMode);
        if (id < 0)
            id = semget(*keyVariable, count, IPC_CREAT | kShmMode);
    }
    if (id < 0)
        return false;
    if (exclusive) {
        unsigned short ones[4] = {1, 1, 1, 1};
        SemArg arg;
        arg.array = ones;
        semctl(id, 0, SETALL, arg);
    }
    RegisterSemaphore(idVariable);
    StoreInt(idVariable, id);
    return true;
}

void RemoveSemaphoreSet(int *idVariable)
{
    int old = LoadInt(idVariable);
    if (old == -1)
        return;
    StoreInt(idVariable, -1);
    if (semctl(old, 0, IPC_RMID) != 0 && errno == EINVAL)
        StoreInt(idVariable, old);
    if (UnregisterSemaphore(idVariable))
        StoreInt(idVariable, -1);
}

int GetSharedMemSemaphores()
{
    return ObtainSet(kSetA);
}
int GetApiSemaphores()
{
    return ObtainSet(kApiSet);
}

void CheckSemaphores()
{
    for (SetKind kind : {kSetA, kApiSet}) {
        int id = LoadInt(Info(kind).var);
        if (id >= 0 && semctl(id, 0, GETVAL) == -1)
            InvalidateSet(kind, id);
        ObtainSet(kind);
    }
}

int GetSemaphoreValue(int set, int number)
{
    return set < 0 ? -1 : semctl(set, number, GETVAL);
}
pid_t GetSemaphoreLastPid(int set, int number)
{
    return set < 0 ? -1 : pid_t(semctl(set, number, GETPID));
}

int GetSharedMemAttachCount()
{
    int id = LoadInt(&gSharedMemID);
    struct shmid_ds ds;
    if (id < 0 || shmctl(id, IPC_STAT, &ds) != 0)
        return -1;
    return int(ds.shm_nattch);
}

bool EnterSemaphore(int set, int number)
{
    if (set < 0)
        return false;
    WaitResult r = TimedWait(set, number);
    if (r == kWaitNoMemory)
        SetCallError(ZEB_ERR_NO_MEMORY);
    return r == kWaitOk;
}

bool LeaveSemaphore(int set, int number)
{
    return Release(set, number);
}

void SleepMicroseconds(unsigned count)
{
    if (count < 10)
        sched_yield();
    else
        usleep(count);
}

// ----------------------------------------------------------------- locks

bool EnterApiLock(int mode)
{
    return EnterApiSemaphore(0, mode == 1);
}
void LeaveApiLock(int mode)
{
    LeaveApiSemaphore(0, mode == 1);
}

bool EnterApiLockForQuery(int number)
{
    if (number < 0 || number > 3)
        return false;
    return EnterApiSemaphore(number, false);
}

void LeaveApiLockForQuery(int number)
{
    if (number >= 0 && number <= 3)
        LeaveApiSemaphore(number, false);
}

void LeaveApiLockIfHeld(int skip)
{
    if (skip)
        return;
    LeaveApiSemaphore(0, true);
}

bool ApiLockHeldByThisThread()
{
    return tApi[0].depth > 0 || LockOwnerIsSelf();
}

bool EnterSharedMemAccessGlobal()
{
    Held &h = tSeg;
    if (h.depth > 0) {
        ++h.depth;
        return true;
    }
    bool noMemory = false;
    int r = EnterSetSemaphore(kSetA, 0, &h.set, &noMemory);
    if (r <= 0) {
        if (r < 0)
            SetCallError(ZEB_ERR_NO_MEMORY);
        return false;
    }
    h.depth = 1;
    // What a holder killed inside the lock left half done.
    if (uint8_t *base = Base())
        SettlePending(base);
    return true;
}

void LeaveSharedMemAccessGlobal()
{
    Held &h = tSeg;
    if (h.depth == 0 || --h.depth > 0)
        return;
    Release(h.set, 0);
    h.set = -1;
}

bool SegmentLockHeldByThisThread()
{
    return tSeg.depth > 0;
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

// ---------------------------------------------------------- remote slots

uintptr_t GetRemoteSystem(const uint32_t *index)
{
    if (!index)
        return 0;
    uint32_t i = *index;
    if (i > 0xFFFE)
        return i;
    MutexScope guard(gRmtMutex);
    RemoteSystemSlot *t = RemoteTable();
    return t ? t[i].value : 0;
}

void *LookUpRemoteSystem(uint32_t index)
{
    if (index == 0 || index > 0xFFFE)
        return nullptr;
    MutexScope guard(gRmtMutex);
    RemoteSystemSlot *t = RemoteTable();
    return t && t[index].inUse == index ? reinterpret_cast<void *>(t[index].value) : nullptr;
}

uint32_t AddRemoteSystem(uintptr_t value)
{
    MutexScope guard(gRmtMutex);
    if (RemoteSystemSlot *t = RemoteTable()) {
        for (uint32_t i = 1; i < kRemoteSlots; ++i) {
            if (t[i].inUse == 0) {
                t[i].inUse = i;
                t[i].value = value;
                return i;
            }
        }
    }
    return 0;
}

void RemoveRemoteSystem(uintptr_t value)
{
    MutexScope guard(gRmtMutex);
    if (RemoteSystemSlot *t = RemoteTable()) {
        for (uint32_t i = 1; i < kRemoteSlots; ++i) {
            if (t[i].value == value) {
                t[i].inUse = 0;
                t[i].value = 0;
                break;
            }
        }
    }
}

void FreeRemoteSystems()
{
    MutexScope guard(gRmtMutex);
    free(gpRmtSys);
    gpRmtSys = nullptr;
}

// ---------------------------------------------------------- handle table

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

// Releases entry `index` and its data: the entry first, then the data, so
// that no entry ever names a free run. A data run already in flight (that of
// a handle being made while the table is reclaimed) stays recorded.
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

// Lowers the high water mark over the free entries at the top, then gives
// the table back what it no longer needs.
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

// The last reclaim by this process; guarded by the segment lock.
struct timespec gLastReclaim = {0, 0};

// At most once a second, when the table is about to grow.
bool ReclaimDue()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    if (gLastReclaim.tv_sec != 0 && now.tv_sec - gLastReclaim.tv_sec < 1)
        return false;
    gLastReclaim = now;
    return true;
}

// Frees the entries whose owner no longer runs, as any free does, under the
// segment lock; how many.
uint32_t ReclaimDeadOwners(uint8_t *base, bool *corrupt)
{
    Header h;
    if (!gpOwners || !ReadHeader(base, h))
        return 0;
    const Identity self = Self();
    if (self.pidNamespace == 0)
        return 0; // which records are of this pid namespace is not known
    struct Verdict {
        pid_t pid;
        uint64_t start;
        bool gone;
    };
    std::vector<Verdict> seen;
    uint32_t freed = 0;
    for (uint32_t i = 0; i < h.highWater; ++i) {
        const uint8_t *r = gpOwners + size_t(i) * kOwnerRecordSize;
        const pid_t pid = pid_t(ZeLoad32(r));
        const uint32_t type = ZeLoad32(r + 4), offset = ZeLoad32(r + 8);
        const uint64_t start = ZeLoad64(r + 16);
        // Another pid namespace numbers its processes otherwise: left alone.
        if (pid <= 0 || ZeLoad32(r + 12) != self.pidNamespace || type == kHandleFree)
            continue;
        const uint8_t *entry = EntryAt(base, h, i);
        if (ZeLoad32(entry) != type || ZeLoad32(entry + 4) != offset)
            continue; // the record is not of this entry's handle
        bool gone = false;
        if (pid == self.pid) {
            // This process's own, unless one that had this pid before and
            // another known start time wrote it.
            if (start == 0 || self.start == 0 || start == self.start)
                continue;
            gone = true;
        } else if (auto known = std::find_if(seen.begin(), seen.end(),
                       [&](const Verdict &v) { return v.pid == pid && v.start == start; });
                   known != seen.end()) {
            gone = known->gone;
        } else {
            gone = OwnerGone(pid, start, self.procIsOurs);
            seen.push_back({pid, start, gone});
        }
        if (!gone)
            continue;
        FreeEntry(base, h, i, type, offset, corrupt);
        ++freed;
    }
    if (freed != 0)
        TrimAndShrink(base, corrupt);
    return freed;
}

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
    if (gOwned[index].type != 0)
        gOwned[index].dataOffset = offset;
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
