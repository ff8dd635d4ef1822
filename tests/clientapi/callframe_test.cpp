// Last error, action completion and the completion stubs.
#include <ze>

#include <gtest/gtest.h>

#include "common/process.h"

#include <atomic>
#include <stdint.h>
#include <thread>
#include <vector>

namespace {

// The last error starts at 0 in a fresh process.
TEST(LastError, SetAndGet)
{
    if (!testcommon::InFreshProcess())
        return;
    EXPECT_EQ(ZebGetLastError(), 0u);
    EXPECT_EQ(ZebSetLastError(5), 0u);
    EXPECT_EQ(ZebGetLastError(), 5u);
    EXPECT_EQ(ZebSetLastError(0xFFFFFFFFu), 0u);
    EXPECT_EQ(ZebGetLastError(), 0xFFFFFFFFu);
}

TEST(IsComplete, UnknownActionsAndResultAddresses)
{
    uint32_t result = 77;
    EXPECT_FALSE(ZebIsComplete(-2, &result));
    EXPECT_EQ(ZebGetLastError(), 65u);
    EXPECT_EQ(result, 77u);
    EXPECT_FALSE(ZebIsComplete(-2, nullptr)); // "no result wanted"
    EXPECT_EQ(ZebGetLastError(), 65u);
    // A small value stands for a memory handle; 3 is none.
    EXPECT_FALSE(ZebIsComplete(-2, reinterpret_cast<uint32_t *>(3)));
    EXPECT_EQ(ZebGetLastError(), 1u);
}

TEST(CompletionStubs, SetError9AndReturn0)
{
    ZebSetLastError(0);
    EXPECT_EQ(ZebSetCompletionEvent(1, nullptr), 0u);
    EXPECT_EQ(ZebGetLastError(), 9u);
    ZebSetLastError(0);
    EXPECT_EQ(ZebGetCompletionEvent(1), nullptr);
    EXPECT_EQ(ZebGetLastError(), 9u);
    ZebSetLastError(0);
    EXPECT_EQ(ZebSetCompletionFunction(1, nullptr), 0u);
    EXPECT_EQ(ZebGetLastError(), 9u);
    ZebSetLastError(0);
    EXPECT_EQ(ZebGetCompletionFunction(1), nullptr);
    EXPECT_EQ(ZebGetLastError(), 9u);
}

// Threads mixing the mutex-and-lock functions with the lock-only ones must
// neither deadlock nor lose a block.
TEST(Threads, MixedCallsFromSeveralThreads)
{
    std::atomic<int> failures {0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&failures, t] {
            for (int i = 0; i < 300; ++i) {
                ZebSetLastError(uint32_t(t));
                (void)ZebGetLastError();
                uint32_t h = ZebAllocMem(0, 16);
                if (h == 0 || ZebWriteMem(h, "0123456789abcdef", 16) != 16 || !ZebFreeMem(h))
                    ++failures;
                (void)ZebIsComplete(-2, nullptr);
            }
        });
    }
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
