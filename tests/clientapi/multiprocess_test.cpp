// Memory handles used by several processes at once, and a forked child's
// exit.
#include <ze>

#include <gtest/gtest.h>

#include "common/process.h"

#include <memory>
#include <vector>

#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "segment_view.h"

namespace {

int TableBlocks(const SegmentView &v)
{
    return int((v.capacity() * 8 + 2 + 31) / 32);
}

int Churn(int seed)
{
    int failures = 0;
    for (int round = 0; round < 300; ++round) {
        uint32_t handles[3] = {};
        const int count = 1 + (round + seed) % 3;
        for (int i = 0; i < count; ++i) {
            handles[i] = ZebAllocMem(0, uint32_t(8 + i * 100));
            char data[8];
            memset(data, seed + i, sizeof data);
            char back[8] = {};
            if (!handles[i] || ZebWriteMem(handles[i], data, 8) != 8 ||
                ZebReadMem(handles[i], back, 8) != 8 || memcmp(data, back, 8) != 0)
                ++failures;
        }
        for (int i = count; i-- > 0;)
            if (!ZebFreeMem(handles[i]))
                ++failures;
    }
    return failures > 100 ? 100 : failures;
}

TEST(MultiProcess, EightProcessesChurnMemoryHandles)
{
    uint32_t mine = ZebAllocMem(0, 4);
    ASSERT_EQ(mine, 16u);
    std::vector<std::unique_ptr<testcommon::ForkedChild>> children;
    for (int i = 0; i < 8; ++i) {
        children.push_back(std::make_unique<testcommon::ForkedChild>(
            [i](testcommon::ForkedChild &) { return Churn(i); }));
        ASSERT_TRUE(children.back()->started());
    }
    for (auto &child : children)
        EXPECT_EQ(child->Wait(), 0);
    SegmentView v;
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(v.highWater(), 1u);
    EXPECT_EQ(v.entryType(mine), 4u);
    for (uint32_t h = 17; h < 16 + v.capacity(); ++h)
        ASSERT_EQ(v.entryType(h), 0u) << h;
    EXPECT_EQ(v.freeBlocks(), 8191 - TableBlocks(v));
    EXPECT_TRUE(ZebFreeMem(mine));
}

TEST(MultiProcess, AForkedChildsExitSparesItsParentsHandles)
{
    uint32_t mine = ZebAllocMem(0, 8);
    ASSERT_NE(mine, 0u);
    ASSERT_EQ(ZebWriteMem(mine, "parent", 7), 7u);
    testcommon::ForkedChild child([mine](testcommon::ForkedChild &self) {
        // The parent's handle is not the child's to use or free.
        bool ok = ZebWriteMem(mine, "child", 6) == 0 && ZebGetLastError() == 1 && !ZebFreeMem(mine);
        uint32_t own = ZebAllocMem(0, 8); // left open: the child's exit frees it
        self.Tell(own);
        return ok && own ? 0 : 1;
    });
    ASSERT_TRUE(child.started());
    uint32_t theirs = 0;
    ASSERT_TRUE(child.Hear(theirs));
    EXPECT_EQ(child.Wait(), 0);
    SegmentView v;
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(v.entryType(mine), 4u);
    EXPECT_EQ(v.entryType(theirs), 0u);
    char back[8] = {};
    EXPECT_EQ(ZebReadMem(mine, back, 8), 8u);
    EXPECT_STREQ(back, "parent");
    EXPECT_TRUE(ZebFreeMem(mine));
}

} // namespace
