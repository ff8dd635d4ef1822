// Handles of processes that were killed are reclaimed while another process
// keeps the segment attached; entries without an owner record are not, nor
// those of a process that may still run.
#include <ze>

#include <gtest/gtest.h>

#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <vector>

#include "case_run.h"
#include "newprocess.h"
#include "owner_cases.h"
#include "segment_view.h"

namespace {

constexpr int kClients = 1000;
constexpr int kEach = 10;
constexpr int kBatch = 10;

TEST(Reclaim, AThousandKilledClientsLeaveTheirHandlesBehindForOthers)
{
    const uint32_t mine = ZebAllocMem(0, 8); // keeps the segment attached
    ASSERT_NE(mine, 0u) << ZebGetLastError();
    for (int started = 0; started < kClients; started += kBatch) {
        std::vector<std::unique_ptr<testcommon::ForkedChild>> batch;
        for (int i = 0; i < kBatch; ++i) {
            batch.push_back(TakeHandles(kEach));
            ASSERT_TRUE(batch.back()->started());
        }
        for (auto &client : batch)
            client->Kill();
    }
    // A client of a build that keeps no owner records: its entry stays.
    uint32_t unowned = 0;
    auto old = TakeHandles(1, nullptr, &unowned);
    ASSERT_TRUE(old->started());
    int owners = shmget(0x41076CB8 + 'O', 0, 0);
    void *records = owners < 0 ? reinterpret_cast<void *>(-1) : shmat(owners, nullptr, 0);
    if (unowned >= 16 && records != reinterpret_cast<void *>(-1))
        memset(static_cast<uint8_t *>(records) + (unowned - 16) * 24, 0, 4);
    old->Kill();
    ASSERT_GE(unowned, 16u);
    ASSERT_NE(records, reinterpret_cast<void *>(-1));
    shmdt(records);

    EXPECT_EQ(HandlesOfANewProcess(), 10000u - 2);
    SegmentView view;
    ASSERT_TRUE(view.ok());
    EXPECT_EQ(view.entryType(unowned), 4u);
    EXPECT_EQ(view.entryType(mine), 4u);
    view.setU32(view.tableOffset() + (unowned - 16) * 8, 0); // for the next round
    EXPECT_TRUE(ZebFreeMem(mine));
}

ZE_CASE_TESTS(OwnerRecords, owner_cases::kCases);

} // namespace
