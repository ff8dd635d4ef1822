// A 32-bit and a 64-bit process against one shared segment: each uses the
// other's handle-table entries and subsystem records, and each build has
// its own record layouts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <ze>

#include "../newprocess.h"
#include "world.h"

TEST(Bitness, ThirtyTwoAndSixtyFourBitProcessesShareTheSegment)
{
    TestWorld w("[World]\nservers = alpha, beta\n"
                "[Server alpha]\nports = a1, a2\n[Port a1]\nname = LPT1\nnumber = 1\n[Port "
                "a2]\nname = USB1\nnumber = 2\n"
                "[Server beta]\nports = b1\n[Port b1]\nname = COM1\nnumber = 3\n");
    const uint32_t ours = ZeOpenSubSystem("test64", "alpha");
    ASSERT_GE(ours, 16u);
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[1]);
        close(out[0]);
        std::string arg = std::to_string(ours);
        execl(ZE_PEER32, ZE_PEER32, arg.c_str(), (char *)nullptr);
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    FILE *from = fdopen(out[0], "r");
    char line[256] = "";
    ASSERT_NE(std::fgets(line, sizeof line, from), nullptr);
    unsigned ptr = 0, n = 0, q = 0, slot = 0, s200 = 0, s205 = 0, s196 = 0, off = 0, theirs = 0;
    char list[64] = "";
    ASSERT_EQ(std::sscanf(line,
                  "pointer %u list %u %63s query %u slot %u sizes %u %u %u offset %u mine %u", &ptr,
                  &n, list, &q, &slot, &s200, &s205, &s196, &off, &theirs),
        10)
        << line;
    // The 32-bit process read our handle's entry and record.
    EXPECT_EQ(ptr, 4u);
    EXPECT_EQ(n, 10u);
    EXPECT_STREQ(list, "LPT1|USB1");
    EXPECT_EQ(q, 12u + 5);
    EXPECT_EQ(slot, 1u);
    // Its layouts: 4-byte string slots.
    EXPECT_EQ(s200, 12u);
    EXPECT_EQ(s205, 20u);
    EXPECT_EQ(s196, 20u);
    EXPECT_EQ(off, 8u);
    // Ours: 8-byte slots.
    EXPECT_EQ(ZebStructSizeOf(200), 16u);
    EXPECT_EQ(ZebStructSizeOf(205), 24u);
    EXPECT_EQ(astdTable[205 - 192].fields[2].offset, 12);
    // We read the 32-bit process's entry and record.
    ASSERT_GE(theirs, 16u);
    EXPECT_NE(theirs, ours);
    char buf[32];
    EXPECT_EQ(ZebEnumPorts2(theirs, 0, buf, sizeof buf), 5u);
    EXPECT_STREQ(buf, "COM1");
    ASSERT_EQ(write(in[1], "end\n", 4), 4);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    fclose(from);
    // Its exit released its handle, not ours.
    ZebSetLastError(0);
    EXPECT_EQ(ZebEnumPorts2(theirs, 0, buf, sizeof buf), 0u);
    EXPECT_EQ(ZebGetLastError(), 1u);
    EXPECT_EQ(ZebEnumPorts2(ours, 0, buf, sizeof buf), 10u);
    EXPECT_TRUE(ZeReleaseSubSystem(ours));
}

namespace {

// Starts the 32-bit peer taking every handle it gets; their number.
unsigned FillFrom32Bit(pid_t *pid)
{
    int out[2], in[2];
    if (pipe(out) != 0 || pipe(in) != 0)
        return 0;
    *pid = fork();
    if (*pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[1]);
        close(out[0]);
        execl(ZE_PEER32, ZE_PEER32, "fill", (char *)nullptr);
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    FILE *from = fdopen(out[0], "r");
    unsigned n = 0;
    if (std::fscanf(from, "filled %u", &n) != 1)
        n = 0;
    fclose(from);
    close(in[1]); // it waits on stdin until killed
    return n;
}

} // namespace

// The owner records of each build are read by the other: a process of one
// build reclaims what a killed process of the other left.
TEST(Bitness, EachBuildReclaimsWhatAKilledProcessOfTheOtherLeft)
{
    const uint32_t mine = ZebAllocMem(0, 8); // keeps the segment attached
    ASSERT_NE(mine, 0u);
    pid_t peer = -1;
    EXPECT_EQ(FillFrom32Bit(&peer), 9999u);
    ASSERT_GT(peer, 0);
    kill(peer, SIGKILL);
    waitpid(peer, nullptr, 0);
    uint32_t taken = 0;
    auto holder = TakeHandles(UINT32_MAX, &taken);
    EXPECT_EQ(taken, 9999u);
    holder->Kill();
    EXPECT_EQ(FillFrom32Bit(&peer), 9999u);
    kill(peer, SIGKILL);
    waitpid(peer, nullptr, 0);
    EXPECT_EQ(HandlesOfANewProcess(), 9999u);
    EXPECT_TRUE(ZebFreeMem(mine));
}
