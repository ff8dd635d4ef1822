// Another local user rewriting the segment while a process makes its calls:
// every value is read once and checked, so the calls fail or go on, and
// never crash, read past the segment or hand out a handle twice.
#include <ze>

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "segment_view.h"

namespace {

constexpr uint32_t kSize = 262144;

// Puts the segment back as it was when the case began.
class Hostile : public testing::Test {
protected:
    void SetUp() override
    {
        mine = ZebAllocMem(0, 16);
        ASSERT_NE(mine, 0u);
        ASSERT_EQ(ZebWriteMem(mine, "the first block", 16), 16u);
        segment.emplace(); // once the segment exists
        ASSERT_TRUE(segment->ok());
        saved.assign(segment->base, segment->base + kSize);
    }
    void TearDown() override
    {
        memcpy(segment->base, saved.data(), kSize);
        char back[16];
        EXPECT_EQ(ZebReadMem(mine, back, 16), 16u);
        EXPECT_STREQ(back, "the first block");
        EXPECT_TRUE(ZebFreeMem(mine));
    }
    uint32_t entryOffset(uint32_t handle) const
    {
        return segment->tableOffset() + (handle - 16) * 8;
    }
    uint32_t mine = 0;
    std::optional<SegmentView> segment;
    std::vector<uint8_t> saved;
};

// An entry of this process marked free by someone else is not handed out
// again while the process still holds its handle.
TEST_F(Hostile, AHeldEntryMarkedFreeIsNotHandedOutAgain)
{
    std::vector<uint32_t> handles;
    while (segment->highWater() < segment->capacity())
        handles.push_back(ZebAllocMem(0, 16));
    const uint32_t victim = handles[3];
    ASSERT_EQ(ZebWriteMem(victim, "old data", 9), 9u);
    segment->setU32(entryOffset(victim), 0);

    const uint32_t fresh = ZebAllocMem(0, 16);
    ASSERT_NE(fresh, 0u);
    EXPECT_NE(fresh, victim);
    ASSERT_EQ(ZebWriteMem(fresh, "new data", 9), 9u);
    // The old handle is dead now; it never reaches the new block.
    char back[9];
    EXPECT_EQ(ZebReadMem(victim, back, 9), 0u);
    EXPECT_FALSE(ZebFreeMem(victim));
    segment->setU32(entryOffset(victim), 4); // given back: the handle is released
    EXPECT_TRUE(ZebFreeMem(victim));
    EXPECT_EQ(ZebReadMem(fresh, back, 9), 9u);
    EXPECT_STREQ(back, "new data");
    EXPECT_TRUE(ZebFreeMem(fresh));
    for (uint32_t h : handles)
        if (h != victim) {
            EXPECT_TRUE(ZebFreeMem(h));
        }
}

// A forged header that puts the table where the shrunk table will go: the
// entries are moved intact, never copied over themselves.
TEST_F(Hostile, ATableForgedOverTheFreeBlocksShrinksIntact)
{
    std::vector<uint32_t> handles;
    for (int i = 0; i < 47; ++i)
        handles.push_back(ZebAllocMem(0, 16));
    ASSERT_EQ(segment->capacity(), 48u);
    while (handles.size() > 16) {
        ASSERT_TRUE(ZebFreeMem(handles.back()));
        handles.pop_back();
    }
    ASSERT_EQ(segment->highWater(), 17u);
    // The table copied one block into the first free area; the links of the
    // blocks it covers kept, so the chain stays whole.
    const uint32_t firstFree = segment->firstFree() + 1;
    const uint32_t forged = (firstFree + 1) * 32 + 2;
    std::vector<uint8_t> table(
        segment->base + segment->tableOffset(), segment->base + segment->tableOffset() + 17 * 8);
    std::vector<uint8_t> links(segment->base, segment->base + kSize);
    memcpy(segment->base + forged, table.data(), table.size());
    for (uint32_t b = firstFree + 1; b * 32 < forged + table.size(); ++b)
        memcpy(segment->base + b * 32, links.data() + b * 32, 2);
    segment->setU32(8, forged);

    ASSERT_TRUE(ZebFreeMem(mine + 16)); // the top one: the table shrinks to 16
    EXPECT_EQ(segment->capacity(), 16u);
    EXPECT_NE(segment->tableOffset(), forged);
    char back[16];
    for (uint32_t h : handles)
        if (h != mine + 16) {
            EXPECT_EQ(ZebWriteMem(h, "kept", 5), 5u) << h;
            EXPECT_EQ(ZebReadMem(h, back, 5), 5u) << h;
            EXPECT_TRUE(ZebFreeMem(h)) << h;
        }
    EXPECT_GE(segment->freeBlocks(), 0);
}

// The second process: forged entries (of the handles from 40 on, which the
// victim does not hold) and header fields, in a tight loop, until it is
// killed.
[[noreturn]] void Flip(uint8_t *base, uint32_t seed)
{
    std::mt19937 rng(seed);
    const uint32_t types[] = {4, 1, 5, 7};
    const uint32_t offsets[] = {0, 30, 262100, 262142, 262143, 0xFFFFFFFFu};
    uint32_t table;
    memcpy(&table, base + 8, 4);
    for (uint32_t round = 0;; ++round) {
        // Half the time an entry goes between a subsystem with its record
        // and a shared block at the segment's last bytes, so that a victim
        // that reads it twice sees both.
        if (round % 2 == 0) {
            uint32_t toggled[2] = {round % 4 == 0 ? 1u : 5u, round % 4 == 0 ? 64u : 262142u};
            memcpy(base + table + (24 + round / 4 % 16) * 8, toggled, 8);
            continue;
        }
        uint32_t index = 24 + rng() % 24;
        uint32_t entry[2] = {types[rng() % 4], offsets[rng() % 6]};
        if (rng() % 3 == 0)
            entry[1] = rng() % kSize;
        if (uint64_t(table) + index * 8 + 8 <= kSize)
            memcpy(base + table + index * 8, entry, 8);
        if (rng() % 64 == 0) {
            // Forged for a moment, then put back unless the victim wrote it.
            uint32_t field = (rng() % 8) * 4, saved, now;
            memcpy(&saved, base + field, 4);
            uint32_t forged = rng() % 3 == 0 ? rng() : rng() % kSize;
            memcpy(base + field, &forged, 4);
            sched_yield();
            memcpy(&now, base + field, 4);
            if (now == forged)
                memcpy(base + field, &saved, 4);
        }
    }
}

// The victim's calls for about a second and a half; only a crash ends it early.
void CallAway(const std::vector<uint32_t> &handles)
{
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    unsigned char buffer[512];
    do {
        for (uint32_t h = 16; h < 64; ++h) {
            ZebQuerySystem2(h, 0, buffer, sizeof buffer);
            ZebQueryStatus2(h, 0, buffer, sizeof buffer);
            ZebGetVersion3(h);
        }
        uint32_t m = ZebAllocMem(0, 40);
        if (m != 0) {
            ZebWriteMem(m, buffer, 40);
            ZebReadMem(m, buffer, 40);
            ZebFreeMem(m);
        }
        for (uint32_t h : handles)
            ZebReadMem(h, buffer, 32);
        clock_gettime(CLOCK_MONOTONIC, &now);
    } while ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000 < 1500);
}

// A page that no one may read right after each mapping of the segment, so
// that a read past its end ends the process (where the page is free).
void GuardSegmentEnds()
{
    FILE *maps = fopen("/proc/self/maps", "r");
    if (!maps)
        return;
    char line[512];
    while (fgets(line, sizeof line, maps)) {
        unsigned long start = 0, end = 0;
        if (strstr(line, "SYSV41076d05") && sscanf(line, "%lx-%lx", &start, &end) == 2)
            mmap(reinterpret_cast<void *>(end), 4096, PROT_NONE,
                MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    }
    fclose(maps);
}

// Victim and flipper are both children, so that what the victim's process
// keeps of the forged state ends with it.
TEST_F(Hostile, FlippedEntriesAndHeaderWhileCalling)
{
    std::vector<uint32_t> handles;
    for (int i = 0; i < 40; ++i)
        handles.push_back(ZebAllocMem(0, 32));
    const std::vector<uint8_t> before(segment->base, segment->base + kSize);
    pid_t flipper = fork();
    ASSERT_GE(flipper, 0);
    if (flipper == 0)
        Flip(segment->base, 14);
    pid_t victim = fork();
    ASSERT_GE(victim, 0);
    if (victim == 0) {
        GuardSegmentEnds();
        CallAway(std::vector<uint32_t>(handles.begin(), handles.begin() + 20));
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(victim, &status, 0), victim);
    kill(flipper, SIGKILL);
    int flipped = 0;
    ASSERT_EQ(waitpid(flipper, &flipped, 0), flipper);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    memcpy(segment->base, before.data(), kSize);
    for (uint32_t h : handles)
        EXPECT_TRUE(ZebFreeMem(h)) << h;
}

} // namespace
