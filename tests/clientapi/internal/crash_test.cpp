// A process killed at any step of a change inside the segment lock leaves a
// segment that the next holder can use, and nothing of it lost: every data
// block is free again or in a run that the header or an entry names.
#include "fixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace {

// Data blocks neither on the free chain nor in a named run (-1: the chain
// is broken). Taking the lock settles what a killed holder left.
int LostBlocks()
{
    SegmentHeld s;
    if (!s.attached)
        return -1;
    int free = FreeBlockCount();
    if (free < 0)
        return -1;
    uint32_t held = 0;
    if (GetHandleCapacity() != 0)
        held += LinkOf(BlockOf(GetHandleTable()));
    for (uint32_t i = 0; i < GetHandleHighWater(); ++i) {
        const uint8_t *entry = GetHandleTable() + i * kHandleEntrySize;
        uint32_t type = ZeLoad32(entry);
        if (type == kHandleSubsystem || type == kHandleShared)
            held += LinkOf(BlockOf(gpbSharedMem + ZeLoad32(entry + 4)));
    }
    return int(kBlockCount - 1) - free - int(held);
}

int gKillAt = 0;
int gSteps = 0;
void KillAtStep(const char *)
{
    if (++gSteps == gKillAt)
        raise(SIGKILL);
}

uint32_t Open(uint32_t size)
{
    uint32_t h = 0;
    EXPECT_NE(AllocHandle(kHandleShared, size, &h), nullptr);
    return h;
}

struct Scenario {
    const char *what;
    uint32_t open;                // handles the test opens first (with 40 bytes each)
    uint32_t closeTop;            // of which it closes the top ones again
    std::function<void()> change; // what the child does, killed at a step
};

class KilledInsideTheLock : public testing::TestWithParam<int> {};

const Scenario kScenarios[] = {
    {"a handle with data, growing the table", 16, 0, [] { Open(100); }},
    {"a memory handle", 3, 0, [] { ZebAllocMem(0, 20); }},
    {"freeing a handle in the middle", 5, 0, [] { FreeHandle(18); }},
    {"freeing the top handle, shrinking the table", 48, 31, [] { FreeHandle(32); }},
    {"freeing the last handle, dropping the table", 32, 31, [] { FreeHandle(16); }},
};

// The scenario's handles, opened afresh.
void SetUpHandles(const Scenario &sc)
{
    SegmentHeld s;
    ASSERT_TRUE(s.attached);
    std::vector<uint32_t> opened;
    for (uint32_t i = 0; i < sc.open; ++i)
        opened.push_back(Open(40));
    for (uint32_t i = 0; i < sc.closeTop; ++i) {
        FreeHandle(opened.back());
        opened.pop_back();
    }
}

void FreeAllHandles()
{
    SegmentHeld s;
    for (uint32_t i = GetHandleHighWater(); i > 0; --i)
        FreeHandle(i - 1 + kHandleBase);
}

TEST_P(KilledInsideTheLock, AtEveryStep)
{
    const Scenario &sc = kScenarios[GetParam()];
    SCOPED_TRACE(sc.what);
    bool completed = false;
    for (int step = 1; step < 200 && !completed; ++step) {
        SCOPED_TRACE(step);
        SetUpHandles(sc);
        ASSERT_EQ(LostBlocks(), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            gKillAt = step;
            gSegmentStepHook = &KillAtStep;
            sc.change();
            gSegmentStepHook = nullptr;
            _exit(0); // every step passed
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        completed = WIFEXITED(status);
        ASSERT_TRUE(completed || (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL));
        ASSERT_EQ(LostBlocks(), 0);
        {
            SegmentHeld s; // usable: a new handle and its release
            uint32_t probe = Open(200);
            ASSERT_NE(probe, 0u);
            FreeHandle(probe);
        }
        FreeAllHandles();
        ASSERT_EQ(LostBlocks(), 0);
    }
    EXPECT_TRUE(completed);
}

INSTANTIATE_TEST_SUITE_P(Cases, KilledInsideTheLock, testing::Range(0, 5));

} // namespace
