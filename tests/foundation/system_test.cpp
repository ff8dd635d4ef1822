// System information, thread identities, errno, sleeping and the byte helpers.
#include <vrn>

#include <gtest/gtest.h>

#include "common/process.h"

#include <cerrno>
#include <thread>

// Exercises the library's process-wide services: one shared system-information record, thread
// identities whose copies share a counted record, the errno and sleep wrappers, and the byte
// helpers. Singleton::Count and ThreadId::LiveRecords make creation and release visible, so
// several cases compare counts around a step. Cases that run the initialisers or shut the library
// down first ask InFreshProcess and return when it gives false.
TEST(SystemInfo, OneSharedRecordThatLineEndsAreBlanksFor)
{
    vrn::SystemInfoImpl *a = nullptr, *b = nullptr;
    vrn::GetSystemInfo(a);
    vrn::GetSystemInfo(b);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(vrn::SystemInfoImpl::LineEndsAreBlanks(a));
    EXPECT_TRUE(vrn::SystemInfoImpl::LineEndsAreBlanks(nullptr));
    vrn::ReleaseSystemInfo(a);
    EXPECT_EQ(a, nullptr);
    vrn::GetSystemInfo(a);
    EXPECT_EQ(a, b);
}

// The cases over the shut-down count the singletons and use the library's
// static initialisers, which a shut-down ends for good: each runs in a fresh
// process of its own.
TEST(SystemInfo, InitialiserPublishesItsRecordAndWithdrawsItAtShutDown)
{
    if (!testcommon::InFreshProcess())
        return;
    // The library registers the system-information initialiser itself.
    vrn::AutoInitBase::InitAll();
    // Counted after InitAll, so singletons the initialisers made themselves are not mistaken for
    // one created by GetSystemInfo.
    const std::size_t singletons = vrn::Singleton::Count();
    vrn::SystemInfoImpl *info = nullptr;
    vrn::GetSystemInfo(info);
    // The initialiser's record: no holder was created.
    EXPECT_EQ(vrn::Singleton::Count(), singletons);
    vrn::ShutDown();
    // A new record may land on the old address, so the singleton count, not the pointer, tells the
    // two apart.
    vrn::GetSystemInfo(info);
    // A fresh record with its own holder, not the freed one.
    EXPECT_EQ(vrn::Singleton::Count(), 1u);
    vrn::ShutDown();
    EXPECT_EQ(vrn::Singleton::Count(), 0u);
    vrn::GetSystemInfo(info);
    EXPECT_EQ(vrn::Singleton::Count(), 1u);
}

TEST(SystemInfo, InitialiserKeepsARecordPublishedEarlier)
{
    if (!testcommon::InFreshProcess())
        return;
    vrn::SystemInfoImpl *early = nullptr, *later = nullptr;
    vrn::GetSystemInfo(early);
    // The order matters: the record has to exist before the initialisers run, or both pointers
    // would just show the initialiser's own.
    vrn::AutoInitBase::InitAll();
    vrn::GetSystemInfo(later);
    EXPECT_EQ(early, later);
    vrn::ShutDown();
}

TEST(ThreadIdentity, CopiedTwiceReleasedThreeTimesFreesOnce)
{
    const std::size_t before = vrn::ThreadId::LiveRecords();
    {
        // Heap objects let the case choose the order of release: the original goes first and the
        // middle copy last, so the record must outlive the handle that created it.
        auto *first = new vrn::ThreadId;
        auto *second = new vrn::ThreadId(*first);
        auto *third = new vrn::ThreadId(*second);
        EXPECT_EQ(vrn::ThreadId::LiveRecords(), before + 1);
        delete first;
        delete third;
        EXPECT_EQ(vrn::ThreadId::LiveRecords(), before + 1);
        delete second;
        EXPECT_EQ(vrn::ThreadId::LiveRecords(), before);
    }
    vrn::ThreadId a;
    vrn::ThreadId b(a);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    vrn::ThreadId c;
    // c was built separately, yet afterwards a, b and c account for one record, so the assignment
    // leaves nothing of c's own counted.
    c = a;
    EXPECT_EQ(c.Thread(), a.Thread());
    EXPECT_EQ(vrn::ThreadId::LiveRecords(), before + 1);
}

TEST(ThreadIdentity, HandlesOfDifferentThreadsOrderByTheirIdentifiers)
{
    vrn::ThreadId mine;
    std::uint64_t otherThread = 0;
    bool otherBelow = false, mineBelow = false;
    // The comparisons run inside the worker because other dies with it; the results are plain
    // variables, so they may be read only after join.
    std::thread worker([&] {
        vrn::ThreadId other;
        otherThread = other.Thread();
        otherBelow = other < mine;
        mineBelow = mine < other;
    });
    worker.join();
    EXPECT_NE(otherThread, mine.Thread());
    EXPECT_EQ(otherBelow, otherThread < mine.Thread());
    EXPECT_EQ(mineBelow, mine.Thread() < otherThread);
    EXPECT_NE(otherBelow, mineBelow);
}

TEST(ThreadIdentity, ReleaseAfterShutDownCreatesTheLockAfresh)
{
    if (!testcommon::InFreshProcess())
        return;
    {
        vrn::ThreadId once;
    }
    EXPECT_EQ(vrn::Singleton::Count(), 1u); // the thread-identity lock's holder
    vrn::ShutDown();
    EXPECT_EQ(vrn::Singleton::Count(), 0u);
    {
        vrn::ThreadId again;
    } // would lock a freed section without the mend
    EXPECT_EQ(vrn::Singleton::Count(), 1u);
    vrn::ShutDown();
}

TEST(SystemHelpers, ErrnoAndSleep)
{
    errno = 17;
    EXPECT_EQ(vrn::GetErrno(), 17);
    EXPECT_EQ(vrn::SetErrno(0), 17);
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(vrn::Sleep(0), 0);
    EXPECT_EQ(vrn::Sleep(1), 0);
}

TEST(ByteHelpers, PackAndUnpack)
{
    // The low half comes first: 0x34 and 0x12 give 0x12 * 256 + 0x34 = 0x1234.
    EXPECT_EQ(vrn::MakeWord(0x34, 0x12), 0x1234);
    EXPECT_EQ(vrn::LoByte(0x1234), 0x34);
    EXPECT_EQ(vrn::HiByte(0x1234), 0x12);
    EXPECT_EQ(vrn::MakeLong(0x5678, 0x1234), 0x12345678u);
    EXPECT_EQ(vrn::LoWord(0x12345678), 0x5678);
    EXPECT_EQ(vrn::HiWord(0x12345678), 0x1234);
    EXPECT_EQ(vrn::Byte0(0x12345678), 0x78);
    EXPECT_EQ(vrn::Byte1(0x12345678), 0x56);
    EXPECT_EQ(vrn::Byte2(0x12345678), 0x34);
    EXPECT_EQ(vrn::Byte3(0x12345678), 0x12);
    EXPECT_EQ(vrn::MakeLong(0xFFFF, 0xFFFF), 0xFFFFFFFFu);
}

TEST(ByteHelpers, MemoryAccessAtAnyAlignment)
{
    unsigned char buffer[12] = {};
    for (int offset = 0; offset < 4; ++offset) {
        // Takes buffer + 1 to buffer + 4, so every remainder modulo 4 occurs whatever the buffer's
        // own alignment; the last four-byte write ends at index 7 of 12.
        unsigned char *p = buffer + 1 + offset;
        EXPECT_EQ(vrn::SetUInt32(p, 0x12345678), p);
        EXPECT_EQ(vrn::GetUInt32(p), 0x12345678u);
        EXPECT_EQ(p[0], 0x78); // little-endian
        EXPECT_EQ(p[3], 0x12);
        EXPECT_EQ(vrn::SetUInt16(p, 0xBEEF), p);
        EXPECT_EQ(vrn::GetUInt16(p), 0xBEEF);
        EXPECT_EQ(vrn::PutUInt32(p, 0xCAFEF00D), 4);
        EXPECT_EQ(vrn::GetUInt32(p), 0xCAFEF00Du);
    }
}
