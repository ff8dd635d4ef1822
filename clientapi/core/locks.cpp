// The semaphore sets and the locks on them (locks.h): which set each lock
// waits on, what the calling thread holds, and the fork handler that forgets
// it in a child. Touches the segment only to settle, on taking the segment
// lock, what a holder killed inside it left in flight.
#include "locks.h"

#include <atomic>
#include <errno.h>
#include <initializer_list>
#include <sched.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <time.h>
#include <unistd.h>

#include "callframe.h"
#include "hostshare_parts.h"

int gSharedMemSemaphoreID = -1;
int gApiSemaphoreID = -1;

namespace hostshare {

thread_local Held tSeg = {0, -1};

namespace {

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

// What the calling thread holds of the API set's semaphores.
thread_local Held tApi[4] = {{0, -1}, {0, -1}, {0, -1}, {0, -1}};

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

} // namespace

} // namespace hostshare

using namespace hostshare;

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
