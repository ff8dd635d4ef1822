// Hot plug: a changed world file shows at the next call that reaches a port,
// also while calls run back to back, when another process changed it, when
// it was replaced by a rename, and in a child after fork as in its parent.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <ze>

#include "../case_run.h"
#include "hotplug_cases.h"
#include "world.h"

namespace {

using kit::Ports;
using kit::PortWorld;

// A new file under the world's name, as an editor that saves atomically does.
void Replace(const std::string &path, const std::string &text)
{
    const std::string tmp = path + ".new";
    std::ofstream(tmp) << text;
    ASSERT_EQ(rename(tmp.c_str(), path.c_str()), 0);
}

} // namespace

TEST(HotPlug, AChangeIsSeenAtTheNextCall)
{
    TestWorld w(PortWorld("ONE"));
    EXPECT_EQ(Ports(), "ONE");
    w.Write(PortWorld("TWO"));
    EXPECT_EQ(Ports(), "TWO");
    Replace(w.path(), PortWorld("THREE"));
    EXPECT_EQ(Ports(), "THREE");
    unlink(w.path().c_str());
    EXPECT_EQ(Ports(), "");
    w.Write(PortWorld("FOUR"));
    EXPECT_EQ(Ports(), "FOUR");
}

TEST(HotPlug, AnotherProcessesChangeShowsWhileCallsRunBackToBack)
{
    TestWorld w(PortWorld("OLD"));
    ASSERT_EQ(Ports(), "OLD");
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        usleep(20 * 1000);
        std::ofstream(w.path()) << PortWorld("NEW");
        _exit(0);
    }
    // Bounded: the change is due within 100 ms of the write.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::string seen;
    while ((seen = Ports()) != "NEW" && std::chrono::steady_clock::now() < end) {}
    EXPECT_EQ(seen, "NEW");
    int status = 0;
    waitpid(writer, &status, 0);
}

TEST(HotPlug, ParentAndChildBothSeeChangesAfterFork)
{
    TestWorld w(PortWorld("BEFORE"));
    ASSERT_EQ(Ports(), "BEFORE");
    int done[2];
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(done[0]);
        // The child looks, changes the file and looks again.
        bool ok = Ports() == "BEFORE";
        std::ofstream(w.path()) << PortWorld("CHILD") << "\n";
        ok = ok && Ports() == "CHILD";
        (void)!write(done[1], ok ? "y" : "n", 1);
        _exit(0);
    }
    close(done[1]);
    char c = 0;
    ASSERT_EQ(read(done[0], &c, 1), 1);
    close(done[0]);
    EXPECT_EQ(c, 'y');
    // What the child wrote is seen here too: it did not take our events.
    EXPECT_EQ(Ports(), "CHILD");
    int status = 0;
    waitpid(child, &status, 0);
}

namespace {
ZE_CASE_TESTS(HotPlugCases, hotplug_cases::kCases);
} // namespace
