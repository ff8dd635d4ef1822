// Semaphore sets, the API lock and the segment lock: nesting per thread,
// hooks, the lock owner, removed sets and processes that die holding a lock.
#include "fixture.h"

#include "common/process.h"

#include <atomic>
#include <chrono>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Exercises the two cross-process locks, which rest on System V semaphore sets, and the registry
// of those sets. A free lock shows as semaphore value 1 and a held one as 0, so the cases read the
// value beside the result of each call. Other threads and a forked child play the competing
// holder. Later cases make waits fail or the sets unusable, and check what the memory calls still
// do then.
std::atomic<int> gEnterCalls {0}, gLeaveCalls {0}, gLastArg {0};
int CountEnter(int arg)
{
    gLastArg = arg;
    // The result is nonzero here, and EnterApiLock still succeeds: a hook's return value does not
    // refuse the lock.
    return ++gEnterCalls;
}
int CountLeave(int arg)
{
    gLastArg = arg;
    return ++gLeaveCalls;
}

// Zeroes the shared counters and installs the hooks. The destructor takes them out again even when
// a failed ASSERT leaves the case early, so they cannot run in later cases.
struct HooksInstalled {
    HooksInstalled()
    {
        gEnterCalls = gLeaveCalls = gLastArg = 0;
        SetLockHooks(&CountEnter, &CountLeave);
    }
    ~HooksInstalled() { SetLockHooks(nullptr, nullptr); }
};

TEST(ApiLock, HooksRunInMode1Only)
{
    HooksInstalled hooks;
    ASSERT_TRUE(EnterApiLock(1));
    EXPECT_EQ(gEnterCalls, 1);
    EXPECT_EQ(gLastArg, 2);
    LeaveApiLock(1);
    EXPECT_EQ(gLeaveCalls, 1);
    ASSERT_TRUE(EnterApiLock(0));
    LeaveApiLock(0);
    // The query pair runs no hook even with argument 1, so both counts stay at 1.
    ASSERT_TRUE(EnterApiLockForQuery(1));
    LeaveApiLockForQuery(1);
    EXPECT_EQ(gEnterCalls, 1);
    EXPECT_EQ(gLeaveCalls, 1);
    ASSERT_TRUE(EnterApiLock(0));
    LeaveApiLockIfHeld(1); // skipped: still held
    EXPECT_EQ(GetSemaphoreValue(GetApiSemaphores(), 0), 0);
    // Argument 0 means "do leave" here. It runs the leave hook although the lock was taken in mode
    // 0 without the enter hook, so the two counts need not match.
    LeaveApiLockIfHeld(0);
    EXPECT_EQ(gLeaveCalls, 2);
    EXPECT_EQ(GetSemaphoreValue(GetApiSemaphores(), 0), 1);
}

TEST(ApiLock, NestsPerThreadAndBlocksOtherThreads)
{
    const int set = GetApiSemaphores();
    ASSERT_GE(set, 0);
    ASSERT_TRUE(EnterApiLock(1));
    // The thread counts its own holds; the semaphore was taken once and stays at 0.
    ASSERT_TRUE(EnterApiLock(1)); // nested: no wait
    EXPECT_EQ(GetSemaphoreValue(set, 0), 0);
    std::atomic<bool> got {false};
    std::thread other([&] {
        EXPECT_TRUE(EnterApiLock(1));
        got = true;
        LeaveApiLock(1);
    });
    // Gives the other thread time to reach its wait. On a slow machine a wrong entry could go
    // unnoticed, but a correct lock cannot fail here.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(got);
    LeaveApiLock(1); // the inner leave keeps the outer hold
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(got);
    EXPECT_EQ(GetSemaphoreValue(set, 0), 0);
    LeaveApiLock(1);
    other.join();
    EXPECT_TRUE(got);
    EXPECT_EQ(GetSemaphoreValue(set, 0), 1);
    LeaveApiLock(1); // unbalanced: gives back nothing it did not take
    EXPECT_EQ(GetSemaphoreValue(set, 0), 1);
}

TEST(ApiLock, TheLockOwnerDoesNoSemaphoreWork)
{
    HooksInstalled hooks;
    const int set = GetApiSemaphores();
    SetLockOwner(getpid());
    EXPECT_TRUE(EnterApiLock(1));
    // The owner is let in with the semaphore left at 1, and the hooks are skipped even in mode 1.
    EXPECT_EQ(GetSemaphoreValue(set, 0), 1);
    EXPECT_EQ(gEnterCalls, 0);
    LeaveApiLock(1);
    SetLockOwner(getpid() + 1); // another process: the semaphore is used
    EXPECT_TRUE(EnterApiLock(1));
    EXPECT_EQ(GetSemaphoreValue(set, 0), 0);
    LeaveApiLock(1);
    // Back to no owner.
    SetLockOwner(0);
    EXPECT_EQ(LockOwner(), 0);
}

TEST(SemaphoreSets, CreationRegistryAndRemoval)
{
    EXPECT_EQ(aiSemaphores[0], 1);
    const int a = GetSharedMemSemaphores();
    const int api = GetApiSemaphores();
    ASSERT_GE(a, 0);
    ASSERT_GE(api, 0);
    EXPECT_EQ(GetSemaphoreValue(a, 0), 1);
    EXPECT_EQ(GetSemaphoreValue(a, 1), 1);
    EXPECT_EQ(GetSemaphoreValue(api, 3), 1);
    // A slot holds the address of the variable with the set's id, not the id; 1 marks a free slot.
    EXPECT_EQ(aiSemaphores[0], reinterpret_cast<intptr_t>(&gSharedMemSemaphoreID));
    EXPECT_EQ(aiSemaphores[1], reinterpret_cast<intptr_t>(&gApiSemaphoreID));
    RegisterSemaphore(&gApiSemaphoreID); // already there: ends the walk
    EXPECT_EQ(aiSemaphores[2], 1);
    RemoveSemaphoreSet(&gSharedMemSemaphoreID);
    EXPECT_EQ(gSharedMemSemaphoreID, -1);
    EXPECT_EQ(aiSemaphores[0], 1);
    EXPECT_EQ(GetSemaphoreValue(a, 0), -1);
    int none = -1;
    RemoveSemaphoreSet(&none); // nothing to do
    const int again = GetSharedMemSemaphores();
    EXPECT_GE(again, 0);
    // The kernel gives the new set another id, so a stale copy of the old one cannot reach it by
    // mistake.
    EXPECT_NE(again, a);
    CheckSemaphores();
    EXPECT_EQ(GetSharedMemSemaphores(), again);
}

TEST(SemaphoreSets, AnExistingSetKeepsItsValues)
{
    int id = semget(GetIpcKey('A'), 4, IPC_CREAT | 0666); // values 0
    ASSERT_GE(id, 0);
    // The set is taken over as found. Value 0 may mean that someone holds the lock, and setting it
    // to 1 would let a second holder in. Nothing here may wait on it, as nobody would raise it.
    EXPECT_EQ(GetApiSemaphores(), id);
    EXPECT_EQ(GetSemaphoreValue(id, 0), 0);
    EXPECT_EQ(GetSemaphoreValue(id, 1), 0);
}

TEST(SegmentLock, ARemovedSetIsObtainedAgainAndWaitedOn)
{
    ASSERT_TRUE(EnterSharedMemAccessGlobal());
    const int old = gSharedMemSemaphoreID;
    std::atomic<bool> got {false};
    std::thread waiter([&] {
        EXPECT_TRUE(EnterSharedMemAccessGlobal());
        got = true;
        LeaveSharedMemAccessGlobal();
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(got);
    // Removing the set wakes the waiter with an error. It must then obtain a new set and wait on
    // that one, not report failure.
    ASSERT_EQ(semctl(old, 0, IPC_RMID), 0);
    waiter.join();
    EXPECT_TRUE(got);
    const int fresh = GetSharedMemSemaphores();
    EXPECT_NE(fresh, old);
    LeaveSharedMemAccessGlobal();              // on the old set: nothing to give back
    EXPECT_EQ(GetSemaphoreValue(fresh, 0), 1); // not 2: one holder at a time
    ASSERT_TRUE(EnterSharedMemAccessGlobal());
    EXPECT_EQ(GetSemaphoreValue(fresh, 0), 0);
    LeaveSharedMemAccessGlobal();
}

TEST(ApiLock, AProcessKilledWhileHoldingItDoesNotBlockOthers)
{
    ASSERT_GE(GetApiSemaphores(), 0);
    testcommon::ForkedChild child([](testcommon::ForkedChild &self) {
        // Speaks up once both locks are held, so that the parent does not kill it too early.
        if (EnterApiLock(1) && EnterSharedMemAccessGlobal())
            self.Tell('x');
        for (;;)
            pause();
        return 0;
    });
    ASSERT_TRUE(child.started());
    char c;
    ASSERT_TRUE(child.Hear(c));
    EXPECT_EQ(GetSemaphoreValue(GetApiSemaphores(), 0), 0);
    // The child has no chance to leave its locks. The kernel gives them back through the SEM_UNDO
    // values at its death.
    ASSERT_TRUE(child.Kill());
    alarm(30); // a hang fails the test instead of stalling the suite
    EXPECT_EQ(ZebSetLastError(4), 0u);
    EXPECT_EQ(ZebGetLastError(), 4u);
    uint32_t h = ZebAllocMem(0, 8);
    EXPECT_NE(h, 0u);
    EXPECT_TRUE(ZebFreeMem(h));
    alarm(0);
    // Exactly 1 in both sets: given back once, and not once more by the calls above.
    EXPECT_EQ(GetSemaphoreValue(GetApiSemaphores(), 0), 1);
    EXPECT_EQ(GetSemaphoreValue(GetSharedMemSemaphores(), 0), 1);
}

// Brings this process's undo value of API-set semaphore 0 to its limit (or
// back), so that its next wait with SEM_UNDO fails with ERANGE.
void SkewUndo(int set, bool up)
{
    struct sembuf withUndo = {0, short(up ? -1 : 1), SEM_UNDO}, plain = {0, short(up ? 1 : -1), 0};
    // Each round moves the undo value by one and leaves the semaphore at 1. After 32767 rounds
    // upwards the next wait would need 32768, over the limit. Either order takes before it gives,
    // so the semaphore must be free at the start or the first step blocks.
    for (int i = 0; i < 32767; ++i) {
        if (up) {
            ASSERT_EQ(semop(set, &withUndo, 1), 0) << i;
            ASSERT_EQ(semop(set, &plain, 1), 0) << i;
        } else {
            ASSERT_EQ(semop(set, &plain, 1), 0) << i;
            ASSERT_EQ(semop(set, &withUndo, 1), 0) << i;
        }
    }
}

TEST(ApiLock, AFailedWaitFreesNothing)
{
    const uint32_t h = ZebAllocMem(0, 8);
    ASSERT_NE(h, 0u);
    const int set = GetApiSemaphores();
    SkewUndo(set, true);
    EXPECT_FALSE(EnterApiLock(1));
    ZebSetLastError(0);
    // Without the lock the block must stay, as the next checks show: error 12, and the memory
    // still registered.
    EXPECT_FALSE(ZebFreeMem(h));
    EXPECT_EQ(LoadLastError(), 12u);
    EXPECT_NE(MemBlockOf(h), nullptr);
    ReleaseAllHandles(); // cannot take its locks either: leaves everything
    EXPECT_NE(gpbSharedMem, nullptr);
    EXPECT_NE(MemBlockOf(h), nullptr);
    // Has to run before the calls below, which need the lock again.
    SkewUndo(set, false);
    EXPECT_EQ(ZebWriteMem(h, "12345678", 8), 8u);
    EXPECT_TRUE(ZebFreeMem(h));
}

TEST(Runtime, Mtoupper)
{
    for (int c = 'a'; c <= 'z'; ++c)
        EXPECT_EQ(mtoupper(c), c - 'a' + 'A');
    // Nothing but a to z may change, so bytes from 0x80 up stay as they are.
    for (int c :
        {int('0'), int('9'), int(' '), int(','), int('|'), int('A'), int('Z'), 0x80, 0xE4, 0xFF, 0})
        EXPECT_EQ(mtoupper(c), c);
}

TEST(Runtime, RegistryWalkEndsAtZero)
{
    // Some slots are overwritten with values that name no set, so the first four are put back at
    // the end.
    intptr_t saved[4];
    memcpy(saved, aiSemaphores, sizeof saved);
    int x = -1, y = -1;
    // A 0 ends the walk, unlike 1, which is a free slot: x is not stored, and its removal finds
    // nothing.
    aiSemaphores[0] = 0;
    RegisterSemaphore(&x);
    EXPECT_EQ(aiSemaphores[1], saved[1]);
    EXPECT_FALSE(UnregisterSemaphore(&x));
    aiSemaphores[0] = 1;
    RegisterSemaphore(&y);
    EXPECT_EQ(aiSemaphores[0], reinterpret_cast<intptr_t>(&y));
    EXPECT_TRUE(UnregisterSemaphore(&y));
    EXPECT_EQ(aiSemaphores[0], 1);
    memcpy(aiSemaphores, saved, sizeof saved);
}

} // namespace

namespace {

// Sets at both keys that the library cannot use (too few semaphores).
void KillBothSets()
{
    semctl(gSharedMemSemaphoreID, 0, IPC_RMID);
    semctl(gApiSemaphoreID, 0, IPC_RMID);
    // The old sets must be gone first, or semget would return them. A set of one semaphore then
    // blocks the key: asking for more than an existing set has fails, so the library can neither
    // use nor create one.
    ASSERT_GE(semget(GetIpcKey('M'), 1, IPC_CREAT | 0600), 0);
    ASSERT_GE(semget(GetIpcKey('A'), 1, IPC_CREAT | 0600), 0);
}

// Unlike a failed wait on a working set, which frees nothing, unusable sets do not stop
// ZebFreeMem: it prints a line, frees the block and leaves the last error alone.
TEST(DeadSets, FreeMemStillFreesAndSaysSo)
{
    const uint32_t h = ZebAllocMem(0, 8);
    ASSERT_NE(h, 0u);
    KillBothSets();
    const std::string dead =
        "(" + std::to_string(getpid()) + ") sem (-1) ARE DEAD could not enter\tmemhandles,193\n";
    ZebSetLastError(6);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(ZebFreeMem(h));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), dead);
    EXPECT_EQ(ZebGetLastError(), 6u);
    EXPECT_EQ(MemBlockOf(h), nullptr);
    testing::internal::CaptureStdout();
    // Handle 5 is below the first number, 16. The same line appears, so the lock is tried even for
    // a bad handle.
    EXPECT_FALSE(ZebFreeMem(5));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), dead);
    EXPECT_EQ(ZebGetLastError(), 1u);
    // Without the segment's set nothing can be allocated, and that is an error.
    EXPECT_EQ(ZebAllocMem(0, 8), 0u);
    EXPECT_EQ(ZebGetLastError(), 2u);
}

} // namespace
