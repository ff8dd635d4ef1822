// A segment full of garbage (any local user can write it) makes calls fail
// with an error; it never crashes them, hangs them or makes them write
// outside the segment.
#include <ze>

#include <gtest/gtest.h>

#include "common/process.h"

#include <random>
#include <string.h>
#include <unistd.h>
#include <vector>

#include "segment_view.h"

namespace {

constexpr uint32_t kSize = 262144;

// Every call on the way: none may crash or hang; failures carry an error.
void ExerciseCalls(uint32_t mine, const char *what)
{
    SCOPED_TRACE(what);
    uint32_t h = ZebAllocMem(0, 40);
    if (h == 0) {
        EXPECT_TRUE(ZebGetLastError() == 12 || ZebGetLastError() == 2) << ZebGetLastError();
    } else {
        EXPECT_GE(h, 16u);
        char data[40] = "still fine";
        EXPECT_EQ(ZebWriteMem(h, data, 40), 40u);
        char back[40];
        EXPECT_EQ(ZebReadMem(h, back, 40), 40u);
        ZebFreeMem(h);
    }
    char buf[8] = {};
    if (ZebWriteMem(mine, buf, 8) == 0) {
        EXPECT_EQ(ZebGetLastError(), 1u);
    }
    ZebReadMem(mine, buf, 8);
    ZebIsComplete(-2, nullptr);
    for (uint32_t v : {16u, 17u, 100u, 9999u, 10015u})
        ZebFreeMem(v);
    ZebSetLastError(0);
    EXPECT_EQ(ZebGetLastError(), 0u);
}

TEST(Garbage, CorruptHeadersFailWithError12)
{
    uint32_t mine = ZebAllocMem(0, 8);
    ASSERT_EQ(mine, 16u);
    SegmentView v;
    ASSERT_TRUE(v.ok());
    const std::vector<uint8_t> good(v.base, v.base + kSize);
    struct Case {
        const char *what;
        uint32_t offset, value;
    };
    const Case cases[] = {
        {"capacity beyond the limit", 0, 0xFFFFFFF0u},
        {"capacity 10016", 0, 10016},
        {"high water above capacity", 4, 17},
        {"table beyond the segment", 8, kSize - 8},
        {"table inside the header", 8, 4},
        {"table wrapping around", 8, 0xFFFFFFF8u},
    };
    alarm(60);
    for (const Case &c : cases) {
        memcpy(v.base, good.data(), kSize);
        v.setU32(c.offset, c.value);
        ZebSetLastError(0);
        EXPECT_EQ(ZebAllocMem(0, 8), 0u) << c.what;
        EXPECT_EQ(ZebGetLastError(), 12u) << c.what;
        ExerciseCalls(mine, c.what);
    }
    alarm(0);
    memcpy(v.base, good.data(), kSize);
    EXPECT_TRUE(ZebFreeMem(mine));
}

// Leaves garbage behind for the exit clean-up, so it runs in a process and
// an IPC namespace of its own, whose clean exit is part of the check.
TEST(Garbage, BrokenLinksAndRandomBytes)
{
    if (!testcommon::InFreshProcess(true))
        return;
    uint32_t mine = ZebAllocMem(0, 8);
    ASSERT_NE(mine, 0u);
    SegmentView v;
    ASSERT_TRUE(v.ok());
    const std::vector<uint8_t> good(v.base, v.base + kSize);
    alarm(60);
    // Every link zero, the header intact: growing the table walks the chain.
    memset(v.base + 32, 0, kSize - 32);
    for (int i = 0; i < 20; ++i)
        ZebAllocMem(0, 1);
    ExerciseCalls(mine, "zero links");

    // First-free pointing into a used run, links jumping backwards in effect.
    memcpy(v.base, good.data(), kSize);
    v.setU32(12, 0); // block 1 holds the table: "free" now
    for (int i = 0; i < 40; ++i)
        ZebAllocMem(0, 1);
    ExerciseCalls(mine, "first free inside the table");

    std::mt19937 rng(20261221);
    for (int round = 0; round < 30; ++round) {
        memcpy(v.base, good.data(), kSize);
        for (uint32_t off = 0; off < kSize; off += 4) {
            uint32_t r = uint32_t(rng());
            memcpy(v.base + off, &r, 4);
        }
        if (round % 3 == 1) { // a plausible header over garbage blocks
            v.setU32(0, 16);
            v.setU32(4, uint32_t(rng() % 17));
            v.setU32(8, 34);
            v.setU32(12, uint32_t(rng() % 9000));
        }
        for (int i = 0; i < 20; ++i)
            ZebAllocMem(0, uint32_t(rng() % 200));
        ExerciseCalls(mine, "random bytes");
    }
    alarm(0);
    // The exit clean-up meets the garbage as well and must cope.
}

} // namespace
