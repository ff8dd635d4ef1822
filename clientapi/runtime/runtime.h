// Client runtime services the facade leans on: the process mutex, the lock
// owner and hooks, the semaphore registry, one-character upper-casing and the
// end of the process. Internal to libze (hidden symbols).
#ifndef ZE_RUNTIME_H
#define ZE_RUNTIME_H

#include <pthread.h>
#include <stdint.h>
#include <sys/types.h>

// The process's API mutex: usable before the first facade call, not
// recursive. Taken before the cross-process API lock, released after it.
extern pthread_mutex_t api_mutex;

// Lock owner: the process that holds the cross-process API lock for a
// compound step of the runtime itself, 0 (no process) by default. While it
// equals the caller's pid the API lock steps do no semaphore work.
pid_t LockOwner();
void SetLockOwner(pid_t pid);
// True when the lock owner is the calling process (no getpid() while 0).
bool LockOwnerIsSelf();

// Lock hooks, called with 2 by the API lock in mode 1 before the wait and
// before the release. Results are ignored. Null restores the no-op default.
using LockHook = int (*)(int);
void SetLockHooks(LockHook enter, LockHook leave);
void CallEnterHook(int arg);
void CallLeaveHook(int arg);

// Semaphore registry: four slots holding the addresses of identifier
// variables; 1 marks a free slot, 0 ends the registry.
extern intptr_t aiSemaphores[4];
void RegisterSemaphore(int *idVariable);
// Frees the variable's slot; true when it was registered.
bool UnregisterSemaphore(int *idVariable);

// Upper-cases one character: 'a'-'z' only, every other byte unchanged.
int mtoupper(int c);

// The network side's release of a key server's subsystem handle (it gives
// back the type-1 entry, its record and its remote slot). The exit clean-up
// calls it for every subsystem handle this process still has open; without
// one registered the entry is released directly.
using SubsystemReleaseFn = void (*)(uint32_t handle);
void SetSubsystemRelease(SubsystemReleaseFn fn);
void ReleaseSubsystem(uint32_t handle);

// End of the process: runs ReleaseAllHandles once, after the last facade
// call (from the library's destructor, which runs after every static
// destructor, libze's own included: a SubsystemReleaseFn must not rely on
// static objects that have destructors). Later calls do nothing.
void EndOfProcess();
bool ProcessEnded();

#endif
