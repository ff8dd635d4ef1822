// Several processes opening, using and releasing subsystem handles and
// memory handles at once.
#include "fixture.h"

#include "common/process.h"

#include <memory>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs eight forked children that open, use and close handles in the same segment while the parent
// keeps two of its own. Each child works through Churn and returns its failures as exit code. Once
// all have ended, the parent checks that the table, the block chain and both locks are as they
// would be without them, and that its own handles survived.
constexpr int kProcesses = 8;
constexpr int kRounds = 150;

uint32_t OpenSubsystem()
{
    // Held until the record is filled, so that no other process under the lock meets a
    // half-written one.
    ApiLockScope lock;
    uint32_t h = 0;
    auto *rec =
        static_cast<SubSystemRecord *>(AllocHandle(kHandleSubsystem, sizeof(SubSystemRecord), &h));
    if (rec) {
        rec->subsystemFlags = 2;
        rec->defaultFlags = 0x100;
    }
    return h;
}

void CloseSubsystem(uint32_t h)
{
    ApiLockScope lock;
    FreeHandle(h);
}

// One child's work; its exit code is the number of failures.
int Churn(int seed)
{
    int failures = 0;
    uint32_t kept = 0;
    for (int round = 0; round < kRounds; ++round) {
        uint32_t sub = OpenSubsystem();
        if (!sub) {
            ++failures;
            continue;
        }
        {
            ApiLockScope lock;
            // Compares the call state with the values OpenSubsystem stored; a record mixed up with
            // another would differ. Read under the lock that BeginHandleCall ran in.
            if (!BeginHandleCall(sub, 0) || gctxCall.level != 1 || gctxCall.subsystemFlags != 2)
                ++failures;
        }
        uint8_t pattern[40], back[40];
        for (int i = 0; i < 40; ++i)
            pattern[i] = uint8_t(seed * 31 + round + i);
        uint32_t mem = ZebAllocMem(0, 40);
        // The chain stops at the first failing step, so a round adds at most one failure here.
        if (!mem || ZebWriteMem(mem, pattern, 40) != 40 || ZebReadMem(mem, back, 40) != 40 ||
            memcmp(pattern, back, 40) != 0 || !ZebFreeMem(mem))
            ++failures;
        // Rounds 0, 3, 6 and so on keep their handle until the next such round, so handles are
        // freed out of order and leave holes in the table.
        if (round % 3 == 0) {
            if (kept)
                CloseSubsystem(kept);
            kept = sub;
        } else {
            CloseSubsystem(sub);
        }
    }
    if (kept)
        CloseSubsystem(kept);
    // An exit code has 8 bits: 256 failures would read as 0, a success.
    return failures > 100 ? 100 : failures;
}

TEST(Processes, EightProcessesLeaveTheTableAndTheChainAsBefore)
{
    const uint32_t mine = OpenSubsystem();
    const uint32_t mem = ZebAllocMem(0, 16);
    ASSERT_EQ(mine, 16u);
    ASSERT_EQ(mem, 17u);
    ASSERT_EQ(ZebWriteMem(mem, "parent's own data", 16), 16u);

    // The children end with exit(): the clean-up runs, and must spare the parent.
    std::vector<std::unique_ptr<testcommon::ForkedChild>> children;
    for (int i = 0; i < kProcesses; ++i) {
        children.push_back(std::make_unique<testcommon::ForkedChild>(
            [i](testcommon::ForkedChild &) { return Churn(i); }));
        ASSERT_TRUE(children.back()->started());
    }
    for (auto &child : children)
        EXPECT_EQ(child->Wait(), 0);

    SegmentHeld s;
    ASSERT_TRUE(s.attached);
    EXPECT_EQ(GetHandleHighWater(), 2u);
    // Read and not assumed: how far the table grew and shrank depends on how the children
    // overlapped.
    const uint32_t capacity = GetHandleCapacity();
    for (uint32_t h = 18; h < 16 + capacity; ++h)
        ASSERT_EQ(ZeLoad32(GetHandleTable() + (h - 16) * 8), 0u) << h;
    EXPECT_EQ(GetHandleType(mine), kHandleSubsystem);
    // The memory handle's data lies in the parent's own memory, so just the table and one record
    // take blocks.
    EXPECT_EQ(
        FreeBlockCount(), int(8191 - BlocksFor(capacity * 8) - BlocksFor(sizeof(SubSystemRecord))));
    char back[16];
    EXPECT_EQ(ZebReadMem(mem, back, 16), 16u);
    EXPECT_EQ(memcmp(back, "parent's own data", 16), 0);
    EXPECT_EQ(GetSemaphoreValue(GetApiSemaphores(), 0), 1);
    EXPECT_EQ(GetSemaphoreValue(GetSharedMemSemaphores(), 0), 0); // held by us
}

} // namespace
