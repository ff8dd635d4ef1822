// Runtime core services outside the facade.
#include "runtime.h"

#include <atomic>
#include <unistd.h>

#include "hostshare.h"
#include "sides.h"
#include "upcase.h"

pthread_mutex_t api_mutex = PTHREAD_MUTEX_INITIALIZER;

namespace {
// fork() while another thread is inside a facade call would leave the child
// a mutex that nobody unlocks: fork waits for the call to end instead. The
// sides' own locks come after the process mutex, in the order of a call.
void LockForFork()
{
    pthread_mutex_lock(&api_mutex);
    ze::SidesBeforeFork();
}
void UnlockInParent()
{
    ze::SidesAfterFork(false);
    pthread_mutex_unlock(&api_mutex);
}
void UnlockInChild()
{
    ze::SidesAfterFork(true);
    pthread_mutex_unlock(&api_mutex);
}
[[maybe_unused]] const int gForkGuard =
    pthread_atfork(&LockForFork, &UnlockInParent, &UnlockInChild);
} // namespace

namespace {
std::atomic<pid_t> gLockOwner {0};
int NoHook(int)
{
    return 0;
}
std::atomic<LockHook> gEnterHook {&NoHook};
std::atomic<LockHook> gLeaveHook {&NoHook};
std::atomic<SubsystemReleaseFn> gSubsystemRelease {nullptr};
std::atomic<bool> gProcessEnded {false};
pthread_mutex_t gRegistryMutex = PTHREAD_MUTEX_INITIALIZER;
} // namespace

pid_t LockOwner()
{
    return gLockOwner.load(std::memory_order_relaxed);
}
void SetLockOwner(pid_t pid)
{
    gLockOwner.store(pid, std::memory_order_relaxed);
}

bool LockOwnerIsSelf()
{
    pid_t owner = LockOwner();
    return owner != 0 && owner == getpid();
}

void SetLockHooks(LockHook enter, LockHook leave)
{
    gEnterHook.store(enter ? enter : &NoHook);
    gLeaveHook.store(leave ? leave : &NoHook);
}
void CallEnterHook(int arg)
{
    (void)gEnterHook.load(std::memory_order_relaxed)(arg);
}
void CallLeaveHook(int arg)
{
    (void)gLeaveHook.load(std::memory_order_relaxed)(arg);
}

intptr_t aiSemaphores[4] = {1, 1, 1, 1};

void RegisterSemaphore(int *idVariable)
{
    pthread_mutex_lock(&gRegistryMutex);
    for (intptr_t &slot : aiSemaphores) {
        if (slot == reinterpret_cast<intptr_t>(idVariable) || slot == 0)
            break;
        if (slot == 1) {
            slot = reinterpret_cast<intptr_t>(idVariable);
            break;
        }
    }
    pthread_mutex_unlock(&gRegistryMutex);
}

bool UnregisterSemaphore(int *idVariable)
{
    bool found = false;
    pthread_mutex_lock(&gRegistryMutex);
    for (intptr_t &slot : aiSemaphores) {
        if (slot == 0)
            break;
        if (slot == reinterpret_cast<intptr_t>(idVariable)) {
            slot = 1;
            found = true;
            break;
        }
    }
    pthread_mutex_unlock(&gRegistryMutex);
    return found;
}

int mtoupper(int c)
{
    return (c >= 0 && c <= 0xFF) ? ze::AsciiUpper(static_cast<unsigned char>(c)) : c;
}

void SetSubsystemRelease(SubsystemReleaseFn fn)
{
    gSubsystemRelease.store(fn);
}

void ReleaseSubsystem(uint32_t handle)
{
    SubsystemReleaseFn fn = gSubsystemRelease.load();
    if (fn)
        fn(handle);
    else
        FreeHandle(handle);
}

void EndOfProcess()
{
    if (gProcessEnded.exchange(true))
        return;
    ReleaseAllHandles();
}

bool ProcessEnded()
{
    return gProcessEnded.load(std::memory_order_relaxed);
}

// Runs after the program's own static destructors, so that objects that
// close handles while they are destroyed still find the table.
__attribute__((destructor)) static void LibraryFini()
{
    EndOfProcess();
}
