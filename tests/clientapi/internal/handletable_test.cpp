// Handle table: hand-out order, trimming, growth and shrinking, limits.
#include "fixture.h"

#include "common/forked_child.h"
#include "hostshare_parts.h"

#include <algorithm>

namespace {

// Checks how the handle table in the shared segment hands out, reuses and gives up numbers, and
// how it grows and shrinks with them. A typical case holds the segment through SegmentHeld, opens
// entries with Open, then compares the table's capacity, its high water and the allocator's free
// block count. Handle numbers start at 16, so index 0 of the table is handle 16. The exact numbers
// rest on each case starting without a segment, which the listener in fixture.h sees to.
uint32_t Open(uint32_t type = kHandleShared, uint32_t size = 0)
{
    uint32_t h = 0;
    // EXPECT and not ASSERT: a fatal assertion returns without a value, so it cannot stand in a
    // function that returns one.
    EXPECT_NE(AllocHandle(type, size, &h), nullptr);
    return h;
}

TEST(HandleTable, GetHandleTypeDoesNotAttach)
{
    EXPECT_EQ(GetHandleType(16), 0u);
    // Still null after the call above, so asking for a type must give 0 before anything attaches
    // the segment.
    EXPECT_EQ(gpbSharedMem, nullptr);
    EXPECT_EQ(GetHandleData(16), nullptr); // attaches, finds nothing
}

TEST(HandleTable, FirstHandlesAndGrowth)
{
    SegmentHeld s;
    ASSERT_TRUE(s.attached);
    for (uint32_t i = 0; i < 16; ++i)
        ASSERT_EQ(Open(kHandleShared, 4), 16 + i);
    EXPECT_EQ(GetHandleCapacity(), 16u);
    const uint32_t firstTable = ZeLoad32(gpbSharedMem + kHdrHandleTableOffset);
    EXPECT_EQ(firstTable, 66u); // the first data came first, at block 1
    uint32_t offsets[16];
    for (uint32_t i = 0; i < 16; ++i)
        offsets[i] = GetHandleDataOffset(16 + i);
    // The 17th handle finds all 16 entries taken, so the table moves to a larger run. Types and
    // offsets must be copied along, or the handles given out before would lose their data.
    EXPECT_EQ(Open(), 32u);
    EXPECT_EQ(GetHandleCapacity(), 32u);
    EXPECT_EQ(GetHandleHighWater(), 17u);
    EXPECT_NE(ZeLoad32(gpbSharedMem + kHdrHandleTableOffset), firstTable);
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(GetHandleType(16 + i), kHandleShared);
        EXPECT_EQ(GetHandleDataOffset(16 + i), offsets[i]);
    }
    // Numbers below 16 have no entry, 33 lies within the capacity but above the high water, and
    // the last is far beyond the table.
    for (uint32_t h : {0u, 1u, 15u, 33u, 0xFFFFFFFFu})
        EXPECT_EQ(GetHandleType(h), 0u) << h;
}

TEST(HandleTable, FreedEntriesAreReusedLate)
{
    SegmentHeld s;
    ASSERT_TRUE(s.attached);
    EXPECT_EQ(Open(), 16u);
    EXPECT_EQ(Open(), 17u);
    EXPECT_EQ(Open(), 18u);
    // Handle 18 above it is still in use, so the high water stays at 3 and 17 becomes a hole.
    FreeHandle(17);
    EXPECT_EQ(GetHandleHighWater(), 3u);
    EXPECT_EQ(GetHandleData(17), nullptr);
    // Handles 19 to 31 come from above the high water and bring it from 3 to 16, the capacity.
    for (uint32_t expect = 19; expect < 32; ++expect)
        ASSERT_EQ(Open(), expect);
    EXPECT_EQ(Open(), 17u); // only once the high water reached the capacity
    EXPECT_EQ(GetHandleCapacity(), 16u);
}

TEST(HandleTable, TrimmingTheHighWater)
{
    SegmentHeld s;
    ASSERT_TRUE(s.attached);
    Open();
    Open();
    Open();
    FreeHandle(17);
    // Lowers the high water past 18 and also past 17, which was freed before it: from 3 to 1.
    FreeHandle(18);
    EXPECT_EQ(GetHandleHighWater(), 1u);
    EXPECT_EQ(Open(), 17u);
}

TEST(HandleTable, ShrinkingInDescendingOrder)
{
    SegmentHeld s;
    ASSERT_TRUE(s.attached);
    for (int i = 0; i < 48; ++i)
        Open(kHandleShared, 10);
    EXPECT_EQ(GetHandleCapacity(), 48u);
    for (uint32_t h = 63; h >= 32; --h) {
        FreeHandle(h);
        EXPECT_EQ(GetHandleHighWater(), h - 16);
        // The table shrinks once its capacity is at least 32 above the high water. With 17 entries
        // left, 48 < 17 + 32 keeps it; with 16 left, 48 = 16 + 32 cuts it to 16.
        EXPECT_EQ(GetHandleCapacity(), h - 16 == 16 ? 16u : 48u) << h;
    }
    for (uint32_t h = 16; h < 32; ++h)
        EXPECT_EQ(GetHandleType(h), kHandleShared);
}

TEST(HandleTable, ShrinkingToNothingAndGrowingAgain)
{
    SegmentHeld s;
    ASSERT_TRUE(s.attached);
    for (int i = 0; i < 17; ++i)
        Open(kHandleShared, 40);
    // Seventeen handles made the capacity 32. The gap of 32 is reached at high water 0, so the
    // table is dropped whole and not cut to 16 first.
    for (uint32_t h = 32; h >= 16; --h)
        FreeHandle(h);
    EXPECT_EQ(GetHandleCapacity(), 0u);
    EXPECT_NE(ZeLoad32(gpbSharedMem + kHdrHandleTableOffset), 0u); // stale, unused
    EXPECT_EQ(FreeBlockCount(), 8191);
    EXPECT_EQ(Open(), 16u);
    EXPECT_EQ(GetHandleCapacity(), 16u);
    // The size-0 entry takes no data block, so the table alone counts: 16 * 8 + 2 = 130 bytes,
    // which is 5 blocks of 32.
    EXPECT_EQ(FreeBlockCount(), int(8191 - BlocksFor(16 * 8)));
    FreeHandle(16);
    EXPECT_EQ(GetHandleHighWater(), 0u);
}

// A table dropped from the first block leaves its stale offset there: the
// next table may take those blocks again.
TEST(HandleTable, ANewTableWhereTheDroppedOneWas)
{
    SegmentHeld s;
    ASSERT_TRUE(s.attached);
    ASSERT_EQ(FreeBlockCount(), 8191);
    ZeStore32(gpbSharedMem + kHdrHandleTableOffset, kBlockSize + 2);
    EXPECT_EQ(Open(), 16u);
    // The new table starts at block 1, the very offset left behind. With capacity 0 the old value
    // must not be taken for a live table.
    EXPECT_EQ(ZeLoad32(gpbSharedMem + kHdrHandleTableOffset), kBlockSize + 2);
    FreeHandle(16);
}

TEST(HandleTable, SizeZeroEntriesAndReusedOffsets)
{
    SegmentHeld s;
    ASSERT_TRUE(s.attached);
    uint32_t h = 0;
    uint8_t *entry = static_cast<uint8_t *>(AllocHandle(kHandleShared, 0, &h));
    ASSERT_EQ(h, 16u);
    // With no data to point to, AllocHandle returns the address of the entry itself; for handle 16
    // that is the start of the table.
    EXPECT_EQ(entry, GetHandleTable());
    EXPECT_EQ(GetHandleDataOffset(h), 0u);
    EXPECT_EQ(GetHandleData(h), gpbSharedMem); // offset 0: the header
    FreeHandle(h);                             // frees nothing: block 0 is no data block
    EXPECT_EQ(FreeBlockCount(), int(8191 - BlocksFor(16 * 8)));

    for (int i = 0; i < 16; ++i)
        Open(kHandleShared, 10);
    FreeHandle(20);
    // The table is full to its capacity: the freed entry comes back, and a
    // size-0 entry must not keep the offset of the freed data.
    EXPECT_EQ(Open(kHandleShared, 0), 20u);
    EXPECT_EQ(GetHandleDataOffset(20), 0u);
    const int freeBefore = FreeBlockCount();
    FreeHandle(20);
    EXPECT_EQ(FreeBlockCount(), freeBefore);
}

TEST(HandleTable, MemoryEntriesKeepTheirBlockInTheProcess)
{
    SegmentHeld s;
    ASSERT_TRUE(s.attached);
    uint32_t h = 0;
    void *data = AllocHandle(kHandleMemory, 64, &h);
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(SharedMemContains(data, 1)); // process memory
    EXPECT_EQ(GetHandleData(h), data);
    EXPECT_EQ(MemBlockOf(h), data);
    EXPECT_TRUE(HandleOwnedByThisProcess(h));
    // Whatever the shared entry says, the block comes from this process.
    SetHandleDataOffset(h, 0x100);
    EXPECT_EQ(GetHandleData(h), data);
    FreeHandle(h);
    EXPECT_EQ(MemBlockOf(h), nullptr);
    EXPECT_FALSE(HandleOwnedByThisProcess(h));
}

// An entry given another data offset stays its maker's in the owner
// records: a forked child still holds it as inherited, not as lost.
TEST(HandleTable, AMovedEntryStaysItsMakersForAChild)
{
    SegmentHeld s;
    ASSERT_TRUE(s.attached);
    uint32_t h = 0, other = 0;
    ASSERT_NE(AllocHandle(kHandleShared, 64, &h), nullptr);
    ASSERT_NE(AllocHandle(kHandleShared, 64, &other), nullptr);
    const uint32_t own = GetHandleDataOffset(h);
    SetHandleDataOffset(h, GetHandleDataOffset(other));
    testcommon::ForkedChild child([h](testcommon::ForkedChild &self) {
        self.Tell(hostshare::InheritedEntryLost(h - kHandleBase));
        return 0;
    });
    bool lost = true;
    ASSERT_TRUE(child.Hear(lost));
    EXPECT_FALSE(lost);
    SetHandleDataOffset(h, own);
    FreeHandle(h);
    FreeHandle(other);
}

TEST(HandleTable, TheTableIsFullAt10000)
{
    SegmentHeld s;
    ASSERT_TRUE(s.attached);
    // Size-0 entries use no data blocks, so the run stops at the handle limit and not for want of
    // room.
    for (uint32_t i = 0; i < kMaxHandles; ++i) {
        uint32_t h = 0;
        ASSERT_NE(AllocHandle(kHandleShared, 0, &h), nullptr) << i;
    }
    EXPECT_EQ(GetHandleCapacity(), kMaxHandles);
    SetCallError(0);
    // Preset to a value other than 0, to show that a failed call clears it.
    uint32_t h = 77;
    EXPECT_EQ(AllocHandle(kHandleShared, 8, &h), nullptr);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(CallError(), 2);
    EXPECT_EQ(FreeBlockCount(), int(8191 - BlocksFor(kMaxHandles * 8))); // data given back
    // The decrement sits in the condition: the body sees 10015 down to 16, and the unsigned
    // counter cannot wrap.
    for (uint32_t v = kHandleBase + kMaxHandles; v-- > kHandleBase;)
        FreeHandle(v);
    EXPECT_EQ(GetHandleHighWater(), 0u);
    EXPECT_EQ(GetHandleCapacity(), 16u); // 16 < 0 + 32: kept
    EXPECT_EQ(FreeBlockCount(), int(8191 - BlocksFor(16 * 8)));
}

TEST(HandleTable, NoRoomForTheDataIsError2)
{
    SegmentHeld s;
    ASSERT_TRUE(s.attached);
    // 8000 * 32 bytes and the 2-byte link take 8001 blocks. The 190 left are too few for 8000
    // bytes, which need 251.
    void *filler = AllocSharedBlocks(8000 * 32);
    ASSERT_NE(filler, nullptr);
    SetCallError(0);
    uint32_t h = 5;
    EXPECT_EQ(AllocHandle(kHandleSubsystem, 8000, &h), nullptr);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(CallError(), 2);
}

TEST(HandleTable, ReleaseAllHandlesEndsTheSegment)
{
    uint32_t mem = ZebAllocMem(0, 10);
    ASSERT_NE(mem, 0u);
    uint32_t sub = 0;
    ASSERT_NE(AllocHandle(kHandleSubsystem, sizeof(SubSystemRecord), &sub), nullptr);
    static uint32_t released = 0;
    // A lambda without captures converts to the plain function pointer wanted here, which is why
    // `released` is static.
    SetSubsystemRelease([](uint32_t handle) {
        released = handle;
        FreeHandle(handle);
    });
    // Kept beforehand, since ReleaseAllHandles sets gSharedMemID to -1 and the removal is checked
    // by id.
    const int id = gSharedMemID;
    ReleaseAllHandles();
    SetSubsystemRelease(nullptr);
    EXPECT_EQ(released, sub);
    EXPECT_EQ(gpbSharedMem, nullptr);
    EXPECT_EQ(gSharedMemID, -1);
    struct shmid_ds ds;
    EXPECT_EQ(shmctl(id, IPC_STAT, &ds), -1); // removed: nobody else was attached
    EXPECT_EQ(MemBlockOf(mem), nullptr);
    EXPECT_FALSE(SegmentLockHeldByThisThread());
    EXPECT_FALSE(ApiLockHeldByThisThread());
    // The library still works afterwards (a fresh segment and set A).
    EXPECT_EQ(ZebAllocMem(0, 1), 16u);
}

} // namespace
