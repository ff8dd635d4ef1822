// Segment format and block allocator.
#include "fixture.h"

namespace {

// Pins down the layout of the shared segment and the behaviour of its block allocator. The segment
// is cut into blocks of 32 bytes, of which block 0 is the header. Each run starts with a 2-byte
// link: in a used run it is the length in blocks, in a free block the distance to the next free
// one. The header's first-free field holds the block number less one, so 0 means block 1. Cases
// allocate and free through the library, then read links and header directly.
TEST(Segment, FreshFormat)
{
    SegmentHeld s;
    ASSERT_TRUE(s.attached);
    for (uint32_t off = 0; off < 32; off += 4)
        EXPECT_EQ(ZeLoad32(gpbSharedMem + off), 0u) << off;
    for (uint32_t b = 1; b < kBlockCount; ++b)
        ASSERT_EQ(LinkOf(b), 1u) << b;
    EXPECT_EQ(FreeBlockCount(), 8191);
    EXPECT_EQ(GetSharedMemAttachCount(), 1);
}

TEST(Segment, KeysAndSlots)
{
    // Processes meet at the same objects through these fixed keys. The two lie 12 apart, as the
    // letters do (0x4D and 0x41).
    EXPECT_EQ(GetIpcKey('M'), key_t(0x41076D05));
    EXPECT_EQ(GetIpcKey('A'), key_t(0x41076CF9));
    uint32_t big = 0x10000;
    // A value from 0x10000 up is no slot number and comes back unchanged; smaller ones are looked
    // up.
    EXPECT_EQ(GetRemoteSystem(&big), uintptr_t(0x10000));
    uint32_t slot = AddRemoteSystem(0x1234);
    ASSERT_EQ(slot, 1u);
    EXPECT_EQ(GetRemoteSystem(&slot), uintptr_t(0x1234));
    EXPECT_EQ(LookUpRemoteSystem(slot), reinterpret_cast<void *>(0x1234));
    EXPECT_EQ(LookUpRemoteSystem(0x10000), nullptr);
    EXPECT_EQ(LookUpRemoteSystem(2), nullptr);
    // Removal goes by the stored value, not by the slot number.
    RemoveRemoteSystem(0x1234);
    EXPECT_EQ(LookUpRemoteSystem(slot), nullptr);
    FreeRemoteSystems();
    EXPECT_EQ(GetRemoteSystem(&slot), uintptr_t(0));
}

TEST(Allocator, BlockCountsAndTheChainHead)
{
    SegmentHeld s;
    ASSERT_TRUE(s.attached);
    void *a = AllocSharedBlocks(30);
    ASSERT_NE(a, nullptr);
    // 30 bytes and the 2-byte link fill block 1 exactly; its data starts at 32 + 2.
    EXPECT_EQ(static_cast<uint8_t *>(a) - gpbSharedMem, 34);
    EXPECT_EQ(LinkOf(1), 1u);
    EXPECT_EQ(GetFirstFreeBlock(), 1u);
    // One byte more makes 33 with the link, hence two blocks.
    void *b = AllocSharedBlocks(31);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(BlockOf(b), 2u);
    EXPECT_EQ(LinkOf(2), 2u);
    EXPECT_EQ(GetFirstFreeBlock(), 3u);
    // Even an empty request takes a block, for its link.
    void *c = AllocSharedBlocks(0);
    EXPECT_EQ(BlockOf(c), 4u);
    EXPECT_EQ(FreeBlockCount(), 8191 - 4);
    // Runs are handed out zeroed.
    memset(b, 0xAB, 31);
    FreeSharedBlocks(b);
    void *again = AllocSharedBlocks(62);
    EXPECT_EQ(again, b);
    // The second block's link lay at bytes 30 and 31 of this data while the run was free, so
    // clearing must cover it too.
    for (int i = 0; i < 62; ++i)
        ASSERT_EQ(static_cast<uint8_t *>(again)[i], 0) << i;
}

TEST(Allocator, FreeingJoinsTheChain)
{
    SegmentHeld s;
    ASSERT_TRUE(s.attached);
    // A(1) B(2) C(1) D(2) E(1) at blocks 1, 2-3, 4, 5-6, 7.
    void *a = AllocSharedBlocks(30), *b = AllocSharedBlocks(62), *c = AllocSharedBlocks(30);
    void *d = AllocSharedBlocks(62), *e = AllocSharedBlocks(30);
    ASSERT_TRUE(a && b && c && d && e);
    EXPECT_EQ(BlockOf(e), 7u);
    FreeSharedBlocks(b);
    EXPECT_EQ(GetFirstFreeBlock(), 1u); // block 2
    EXPECT_EQ(LinkOf(2), 1u);
    // 3 + 5 = 8: the link jumps over C, D and E, which are in use.
    EXPECT_EQ(LinkOf(3), 5u); // to block 8
    FreeSharedBlocks(d);
    EXPECT_EQ(LinkOf(3), 2u); // the first area's last block reaches the freed run
    EXPECT_EQ(LinkOf(5), 1u);
    EXPECT_EQ(LinkOf(6), 2u); // the freed run's last block reaches the area after E
    EXPECT_EQ(FreeBlockCount(), 8191 - 3);
    // Both freed runs fit 62 bytes exactly; the lower one is taken first.
    EXPECT_EQ(AllocSharedBlocks(62), b); // first fit
    EXPECT_EQ(AllocSharedBlocks(62), d);
    FreeSharedBlocks(a);
    EXPECT_EQ(GetFirstFreeBlock(), 0u);
    // Block 1 is the sole free block before block 8, and 1 + 7 = 8.
    EXPECT_EQ(LinkOf(1), 7u);
}

TEST(Allocator, RunsReachingTheLastBlock)
{
    SegmentHeld s;
    ASSERT_TRUE(s.attached);
    void *first = AllocSharedBlocks(30);
    // With the link this is exactly 8190 blocks, 2 to 8191, so nothing stays free.
    void *rest = AllocSharedBlocks(8190 * 32 - 2);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(BlockOf(rest), 2u);
    // 8191 + 1 = 8192, one past the last block: the chain is empty.
    EXPECT_EQ(GetFirstFreeBlock(), 8191u); // points at the end
    StoreLastError(0);
    EXPECT_EQ(AllocSharedBlocks(0), nullptr);
    EXPECT_EQ(LoadLastError(), 12u);
    FreeSharedBlocks(first);
    EXPECT_EQ(LinkOf(1), 8191u); // distance to the end
    EXPECT_EQ(AllocSharedBlocks(30), first);
    EXPECT_EQ(AllocSharedBlocks(0), nullptr);
    FreeSharedBlocks(rest);
    FreeSharedBlocks(first);
    EXPECT_EQ(FreeBlockCount(), 8191);
    void *all = AllocSharedBlocks(8191 * 32 - 2);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(BlockOf(all), 1u);
    FreeSharedBlocks(all);
    for (uint32_t b = 1; b < kBlockCount; ++b)
        ASSERT_EQ(LinkOf(b), 1u) << b;
}

TEST(Allocator, InvalidFreesChangeNothing)
{
    SegmentHeld s;
    ASSERT_TRUE(s.attached);
    void *a = AllocSharedBlocks(30);
    void *b = AllocSharedBlocks(100); // 4 blocks
    void *c = AllocSharedBlocks(30);
    FreeSharedBlocks(c);
    ASSERT_TRUE(a && b && c);
    // Taken after c is freed, so that the second free of c is compared with the right state.
    const std::vector<uint8_t> before = Snapshot();
    uint8_t *base = gpbSharedMem;
    void *bad[] = {
        base,                           // the header
        base + 2,                       // "block 0"
        static_cast<uint8_t *>(b) + 1,  // not on a block boundary
        static_cast<uint8_t *>(b) + 32, // inside a run
        c,                              // already free
        base + kSegmentSize + 2,        // beyond the segment
        base + kSegmentSize - 30,       // the last block, free
        nullptr,
    };
    // A valid pointer lies 2 bytes into the first block of a used run. Anything else is ignored
    // without an error, and the whole segment must stay the same byte for byte.
    for (void *p : bad) {
        SetCallError(0);
        FreeSharedBlocks(p);
        EXPECT_EQ(CallError(), 0);
        ASSERT_EQ(Snapshot(), before) << static_cast<uint8_t *>(p) - base;
    }
}

TEST(Allocator, TooLargeRequestsFailAndChangeNothing)
{
    SegmentHeld s;
    ASSERT_TRUE(s.attached);
    void *a = AllocSharedBlocks(30);
    void *b = AllocSharedBlocks(30);
    FreeSharedBlocks(a); // areas of 1 and 8189 blocks
    ASSERT_TRUE(a && b);
    const std::vector<uint8_t> before = Snapshot();
    StoreLastError(0);
    // Needs 8191 blocks with the link, more than the larger area has.
    EXPECT_EQ(AllocSharedBlocks(8190 * 32), nullptr);
    EXPECT_EQ(LoadLastError(), 12u);
    // In 32 bits, 0xFFFFFFFF + 2 + 31 would wrap to 32, which is one block, and the request would
    // wrongly succeed.
    EXPECT_EQ(AllocSharedBlocks(0xFFFFFFFFu), nullptr); // no 32-bit wrap
    EXPECT_EQ(Snapshot(), before);
    // An exact fit for the 8189 blocks from block 3 on; the single free block 1 is passed over.
    EXPECT_EQ(BlockOf(AllocSharedBlocks(8189 * 32 - 2)), 3u);
}

TEST(Allocator, ZeroLinksAreCorruptionNotALoop)
{
    SegmentHeld s;
    ASSERT_TRUE(s.attached);
    void *a = AllocSharedBlocks(30);
    void *b = AllocSharedBlocks(30);
    ASSERT_TRUE(a && b);
    // The chain starts at block 3 and 200 bytes need 7 blocks, so the search reaches block 5. A
    // distance of 0 would keep it there for ever.
    SetLinkOf(5, 0); // in the free chain
    SetCallError(0);
    EXPECT_EQ(AllocSharedBlocks(200), nullptr);
    EXPECT_EQ(CallError(), 12);
    SetLinkOf(5, 1);
    SetLinkOf(2, 0); // a used run's length
    SetCallError(0);
    FreeSharedBlocks(b);
    EXPECT_EQ(CallError(), 12);
    EXPECT_EQ(LinkOf(2), 0u);
    SetLinkOf(2, 1);
    // A used run that claims more blocks than lie before the next free one.
    SetLinkOf(1, 9);
    SetCallError(0);
    FreeSharedBlocks(a);
    // A length of 9 would free blocks 1 to 9, including b's block 2 and blocks already in the
    // chain.
    EXPECT_EQ(CallError(), 12);
}

TEST(Segment, AnAllZeroSegmentIsFormatted)
{
    int id = shmget(GetIpcKey('M'), kSegmentSize, IPC_CREAT | 0600);
    ASSERT_GE(id, 0);
    // With two attached, being alone cannot be the reason to format; the zero links must be
    // recognised as such.
    void *other = shmat(id, nullptr, 0); // a second attacher: not "the only one"
    ASSERT_NE(other, reinterpret_cast<void *>(-1));
    {
        SegmentHeld s;
        ASSERT_TRUE(s.attached);
        EXPECT_EQ(GetSharedMemAttachCount(), 2);
        EXPECT_EQ(FreeBlockCount(), 8191);
        EXPECT_EQ(BlockOf(AllocSharedBlocks(30)), 1u);
    }
    shmdt(other);
}

TEST(Segment, AFormattedSegmentInUseIsKept)
{
    int id = shmget(GetIpcKey('M'), kSegmentSize, IPC_CREAT | 0600);
    ASSERT_GE(id, 0);
    auto *other = static_cast<uint8_t *>(shmat(id, nullptr, 0));
    ASSERT_NE(other, reinterpret_cast<void *>(-1));
    // Builds by hand what formatting would leave. It starts at block 1, since block 0 is the
    // header and has no link.
    for (uint32_t b = 1; b < kBlockCount; ++b)
        ZeStore16(other + b * kBlockSize, 1);
    ZeStore16(other + kBlockSize, 2); // a used run of two blocks at block 1
    // Field value 2 means block 3, the first after the used run.
    ZeStore32(other + kHdrFirstFreeBlock, 2);
    {
        SegmentHeld s;
        ASSERT_TRUE(s.attached);
        EXPECT_EQ(GetFirstFreeBlock(), 2u);
        // Formatting again would have handed out block 1, over the run in use.
        EXPECT_EQ(BlockOf(AllocSharedBlocks(30)), 3u);
    }
    shmdt(other);
}

} // namespace
