// Handles of processes that were killed are reclaimed while another process
// keeps the segment attached; entries without an owner record are not.
#include <ze>

#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include "segment_view.h"

namespace {

constexpr int kClients = 1000;
constexpr int kEach = 10;
constexpr int kBatch = 10;

// Starts a client that opens `count` memory handles (the last one's index
// to *last), then waits to be killed.
pid_t StartClient(int count, uint32_t *last)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        uint32_t h = 0;
        for (int i = 0; i < count; ++i)
            if (uint32_t got = ZebAllocMem(0, 8))
                h = got;
        (void)!write(fds[1], &h, sizeof h);
        pause();
        _exit(0);
    }
    close(fds[1]);
    uint32_t h = 0;
    if (pid > 0 && read(fds[0], &h, sizeof h) != sizeof h)
        h = 0;
    close(fds[0]);
    if (last)
        *last = h;
    return pid;
}

void Kill(pid_t pid)
{
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// How many handles a new process gets.
uint32_t HandlesOfANewProcess()
{
    int fds[2];
    if (pipe(fds) != 0)
        return 0;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        uint32_t n = 0;
        while (ZebAllocMem(0, 8) != 0)
            ++n;
        (void)!write(fds[1], &n, sizeof n);
        _exit(0); // its handles go with the next reclaim
    }
    close(fds[1]);
    uint32_t n = 0;
    if (read(fds[0], &n, sizeof n) != sizeof n)
        n = 0;
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return n;
}

TEST(Reclaim, AThousandKilledClientsLeaveTheirHandlesBehindForOthers)
{
    const uint32_t mine = ZebAllocMem(0, 8); // keeps the segment attached
    ASSERT_NE(mine, 0u);
    for (int started = 0; started < kClients; started += kBatch) {
        pid_t batch[kBatch];
        for (pid_t &pid : batch) {
            pid = StartClient(kEach, nullptr);
            ASSERT_GT(pid, 0);
        }
        for (pid_t pid : batch)
            Kill(pid);
    }
    // A client of a build that keeps no owner records: its entry stays.
    uint32_t unowned = 0;
    pid_t old = StartClient(1, &unowned);
    ASSERT_GT(old, 0);
    int owners = shmget(0x41076CB8 + 'O', 0, 0);
    void *records = owners < 0 ? reinterpret_cast<void *>(-1) : shmat(owners, nullptr, 0);
    if (unowned >= 16 && records != reinterpret_cast<void *>(-1))
        memset(static_cast<uint8_t *>(records) + (unowned - 16) * 24, 0, 4);
    Kill(old);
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

} // namespace
