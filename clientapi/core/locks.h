// libze internals: the semaphore sets, the locks built on them and the frame
// of an exported function that takes them. Nothing here is exported.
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
