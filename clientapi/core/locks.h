// libze internals: the semaphore sets, the locks built on them and the frame
// of an exported function that takes them. Nothing here is exported.
//
// ------------------------------------------------------------------ Locks
// Every lock of libze, in the order a thread takes them: none is taken while
// one further down is held, but for the nestings named here.
//
// 1. The process mutex, api_mutex (runtime/services.cpp; not recursive):
//    what the sides and the runtime profile read from their files (the
//    world as last read, the world-file watch, the profile's cache), and one
//    framed call (ApiFrame) of this process at a time. ApiFrame takes it
//    first; ZebGetLastError takes it alone. The structure helpers, the
//    memory-handle calls and ZebIsComplete take the API lock without it.
// 2. The files, read with the process mutex held and before the API lock,
//    never under it (PrepareSides: the world file; PreloadProfile): a slow
//    file (a FIFO, a hung mount) would otherwise hold up every process.
// 3. The API lock, semaphore 0 of the API set (key 'A', four semaphores),
//    across processes and threads: the call context, the asynchronous
//    actions, the servers this process opened, and every call's use of the
//    segment. The lock hooks run around its wait and its release (mode 1).
//    It nests per thread, and does no semaphore work while this process is
//    the lock owner. Semaphores 1 to 3 (EnterApiLockForQuery) are leaves
//    under it: ZebQueryInfo2 reads the last error under semaphore 1.
// 4. The segment lock, semaphore 0 of set A (key 'M', two semaphores),
//    taken under the API lock: the shared segment (its header, blocks,
//    handle table and runs in flight), the owner records, and this process's
//    records of the entries it made. It nests per thread; whoever takes it
//    settles first what a holder killed inside it left in flight.
//    The API lock and the segment lock are released only by the thread that
//    took them, on the set it took.
// 5. The leaves, each held for a few steps:
//    - gSetMutex (locks.cpp): obtaining a semaphore set. ObtainSet holds it
//      while it creates the set, and so reaches RegisterSemaphore, which
//      takes gRegistryMutex: the one nesting of two leaves.
//    - gRegistryMutex (runtime/services.cpp): the semaphore registry.
//    - gRmtMutex (remoteslots.cpp): the remote system slots; the exit
//      clean-up takes it under the segment lock too.
//    - The world-file watch's mutex (sim/simstate.cpp): the inotify watch
//      and its times, shared with the thread that gives the watch back
//      after a while without a call; taken under the process mutex when the
//      world file is looked at and when the call ends.
//
// Around fork: libze's pthread_atfork handlers (runtime/services.cpp) take
// the process mutex before fork and give it back in both processes after,
// so that fork waits for a framed call to end; with it held they let the
// sides take their own locks (SidesBeforeFork: the world-file watch's mutex,
// so that the child starts without the closing thread and with a watch of
// its own), in a call's order. In the child, a handler of locks.cpp
// (ForgetHeldInChild) also forgets the semaphores its parent held.
#ifndef ZE_LOCKS_H
#define ZE_LOCKS_H

#include <pthread.h>
#include <sys/types.h>

#include "runtime.h"
#include "sides.h"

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

// The timed wait and the release on a given set (raw; prefer the locks
// below). EnterSemaphore is true only when the semaphore was really taken.
bool EnterSemaphore(int set, int number);
bool LeaveSemaphore(int set, int number);

// ----------------------------------------------------------------- locks
// (the order: the Locks block at the top)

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
// error 12, `ZEB_ERR_NO_MEMORY`, unless there is no set at all).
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
void PreloadProfile(); // the runtime profile, read once per process
} // namespace ze
enum ApiReads : unsigned {
    kReadsNothing = 0,
    kReadsSides = 1,
    kReadsProfile = 2
};

// The frame of an exported function that takes both locks. When held() is
// false the function must return its failure value at once after
// FailWithoutLock() (the call context is not ours then): WithApiFrame below.
// `reads` names the files the call may read (ApiReads), read first.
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

// Sets the last error (12, `ZEB_ERR_NO_MEMORY`) for a call that could not
// get its lock.
void FailWithoutLock();

// The lock prologue of an exported function: `body` runs with the lock held
// and gives the function's result; without the lock the function fails at
// once with `failure` and the last error 12, `ZEB_ERR_NO_MEMORY`.
template<typename Lock, typename R, typename Body>
R RunIfHeld(const Lock &lock, R failure, Body &body)
{
    if (!lock.held()) {
        FailWithoutLock();
        return failure;
    }
    return body();
}
// ... in an ApiFrame: the process mutex, the files of `reads`, the API lock.
template<typename R, typename Body> R WithApiFrame(unsigned reads, R failure, Body body)
{
    ApiFrame frame(reads);
    return RunIfHeld(frame, failure, body);
}
// ... under the cross-process API lock alone.
template<typename R, typename Body> R WithApiLock(R failure, Body body)
{
    ApiLockScope lock;
    return RunIfHeld(lock, failure, body);
}

// SleepMicroseconds: below 10 gives up the processor once.
void SleepMicroseconds(unsigned count);

#endif
