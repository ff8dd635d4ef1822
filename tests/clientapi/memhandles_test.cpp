// Memory handles through the C interface.
#include <ze>

#include <gtest/gtest.h>

#include "common/process.h"

#include <stdint.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "segment_view.h"

namespace {

void *AsAddress(uint32_t handle)
{
    return reinterpret_cast<void *>(uintptr_t(handle));
}

TEST(MemHandles, WriteAndReadAreClampedToTheCapacity)
{
    uint32_t h = ZebAllocMem(0, 10);
    ASSERT_GE(h, 16u);
    const char text[] = "abcdefghijkl";
    EXPECT_EQ(ZebWriteMem(h, text, 12), 10u);
    EXPECT_EQ(ZebGetLastError(), 0u);
    char out[100];
    memset(out, 'x', sizeof out);
    EXPECT_EQ(ZebReadMem(h, out, 100), 10u);
    EXPECT_EQ(memcmp(out, text, 10), 0);
    EXPECT_EQ(out[10], 'x');
    EXPECT_TRUE(ZebFreeMem(h));
}

TEST(MemHandles, LengthLimitAndEmptyBlocks)
{
    uint32_t big = ZebAllocMem(0, 65500);
    EXPECT_NE(big, 0u);
    ZebSetLastError(0);
    EXPECT_EQ(ZebAllocMem(0, 65501), 0u);
    EXPECT_EQ(ZebGetLastError(), 4u);
    EXPECT_EQ(ZebAllocMem(0, 0xFFFFFFFFu), 0u); // length + 2 must not wrap
    EXPECT_EQ(ZebGetLastError(), 4u);

    uint32_t empty = ZebAllocMem(0, 0);
    ASSERT_NE(empty, 0u);
    ZebSetLastError(7);
    EXPECT_EQ(ZebWriteMem(empty, "abc", 3), 0u);
    EXPECT_EQ(ZebGetLastError(), 0u);
    EXPECT_TRUE(ZebFreeMem(empty));
    EXPECT_TRUE(ZebFreeMem(big));
}

TEST(MemHandles, SuccessLeavesTheLastErrorAlone)
{
    ZebSetLastError(7);
    uint32_t h = ZebAllocMem(0, 4);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(ZebGetLastError(), 7u);
    EXPECT_TRUE(ZebFreeMem(h));
    EXPECT_EQ(ZebGetLastError(), 7u);
}

TEST(MemHandles, HandlesStandForAddressesAndAreBoundedByBothBlocks)
{
    uint32_t big = ZebAllocMem(0, 100);
    uint32_t small = ZebAllocMem(0, 5);
    ASSERT_NE(big, 0u);
    ASSERT_NE(small, 0u);
    char fill[100];
    memset(fill, 'q', sizeof fill);
    ASSERT_EQ(ZebWriteMem(big, fill, 100), 100u);
    // Reading 100 bytes into a 5-byte block copies 5.
    EXPECT_EQ(ZebReadMem(big, AsAddress(small), 100), 5u);
    // Writing from the 5-byte block copies 5, not 100.
    EXPECT_EQ(ZebWriteMem(big, AsAddress(small), 100), 5u);
    char out[5];
    EXPECT_EQ(ZebReadMem(small, out, 5), 5u);
    EXPECT_EQ(memcmp(out, fill, 5), 0);
    EXPECT_TRUE(ZebFreeMem(big));
    EXPECT_TRUE(ZebFreeMem(small));
}

TEST(MemHandles, ValuesThatAreNoMemoryHandleFailWithError1)
{
    uint32_t h = ZebAllocMem(0, 8);
    ASSERT_NE(h, 0u);
    struct Case {
        uint32_t handle;
        uintptr_t address;
    };
    const Case cases[] = {
        {h, 5},             // a small value that is no handle
        {h, 3000},          // above 2047, still no address
        {h, 60000},         // below 64 KiB
        {1, 0},             // the local subsystem is no memory handle
        {0, 0}, {h + 1, 0}, // never handed out
    };
    char buf[8] = {};
    for (const Case &c : cases) {
        void *addr = c.address ? reinterpret_cast<void *>(c.address) : buf;
        ZebSetLastError(0);
        EXPECT_EQ(ZebWriteMem(c.handle, addr, 8), 0u) << c.handle << " " << c.address;
        EXPECT_EQ(ZebGetLastError(), 1u);
        ZebSetLastError(0);
        EXPECT_EQ(ZebReadMem(c.handle, addr, 8), 0u) << c.handle << " " << c.address;
        EXPECT_EQ(ZebGetLastError(), 1u);
    }
    EXPECT_TRUE(ZebFreeMem(h));
}

TEST(MemHandles, NullAddressWithALengthIsError4)
{
    uint32_t h = ZebAllocMem(0, 8);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(ZebReadMem(h, nullptr, 10), 0u);
    EXPECT_EQ(ZebGetLastError(), 4u);
    EXPECT_EQ(ZebWriteMem(h, nullptr, 10), 0u);
    EXPECT_EQ(ZebGetLastError(), 4u);
    EXPECT_EQ(ZebReadMem(h, nullptr, 0), 0u);
    EXPECT_EQ(ZebGetLastError(), 0u);
    EXPECT_TRUE(ZebFreeMem(h));
}

TEST(MemHandles, FreeingWhatIsNoMemoryHandle)
{
    ZebSetLastError(0);
    EXPECT_FALSE(ZebFreeMem(1));
    EXPECT_EQ(ZebGetLastError(), 1u);
    uint32_t h = ZebAllocMem(0, 8);
    ASSERT_NE(h, 0u);
    EXPECT_TRUE(ZebFreeMem(h));
    ZebSetLastError(0);
    EXPECT_FALSE(ZebFreeMem(h));
    EXPECT_EQ(ZebGetLastError(), 1u);
    EXPECT_EQ(ZebWriteMem(h, "x", 1), 0u);
    EXPECT_EQ(ZebGetLastError(), 1u);
}

TEST(MemHandles, FirstHandlesOfAFreshSegmentAndTheTable)
{
    uint32_t h = ZebAllocMem(0, 8);
    ASSERT_EQ(h, 16u);
    SegmentView seg;
    ASSERT_TRUE(seg.ok());
    EXPECT_EQ(seg.capacity(), 16u);
    EXPECT_EQ(seg.highWater(), 1u);
    EXPECT_EQ(seg.tableOffset(), 34u); // two bytes into block 1
    EXPECT_EQ(seg.entryType(16), 4u);
    EXPECT_TRUE(ZebFreeMem(h));
    EXPECT_EQ(seg.highWater(), 0u);
}

TEST(MemHandles, AnotherProcessesHandleIsNotOurs)
{
    testcommon::ForkedChild child([](testcommon::ForkedChild &self) {
        const uint32_t h = ZebAllocMem(0, 16);
        self.Tell(h);
        // until the parent has tried
        return self.AwaitGo() && ZebFreeMem(h) ? 0 : 1;
    });
    ASSERT_TRUE(child.started());
    uint32_t theirs = 0;
    ASSERT_TRUE(child.Hear(theirs));
    ASSERT_GE(theirs, 16u);
    uint32_t mine = ZebAllocMem(0, 16); // attached now, and the entry is visible
    ASSERT_NE(mine, theirs);
    char buf[16] = {};
    EXPECT_EQ(ZebWriteMem(theirs, buf, 16), 0u);
    EXPECT_EQ(ZebGetLastError(), 1u);
    EXPECT_FALSE(ZebFreeMem(theirs));
    EXPECT_EQ(ZebGetLastError(), 1u);
    EXPECT_EQ(ZebReadMem(mine, reinterpret_cast<void *>(uintptr_t(theirs)), 16), 0u);
    EXPECT_EQ(ZebGetLastError(), 1u);
    ASSERT_TRUE(child.Go());
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_TRUE(ZebFreeMem(mine));
}

} // namespace
