// The files libze reads (the world file, the runtime profile): a FIFO named
// in their place is refused at once instead of hanging the process, and
// both are read before the cross-process lock is taken, so that a slow file
// never holds up another process's calls.
#include "fixture.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <pthread.h>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cfgsections.h"
#include "inireader.h"
#include "ze"

namespace {

// A scratch folder with a FIFO and two regular files; the environment and the
// profile cache as they were once the case ends. A hang fails the program
// (alarm) rather than stalling the suite.
class FileReads : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/zefileread-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fifo_ = dir_ + "/fifo";
        ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
        world_ = dir_ + "/world.ini";
        profile_ = dir_ + "/profile.ini";
        ResetProfile();
        alarm(20);
    }
    void TearDown() override
    {
        alarm(0);
        unsetenv("ZESIM_FILE");
        unsetenv("ZE_PROFILE_FILE");
        SetLockHooks(nullptr, nullptr);
        ResetProfile();
        for (const std::string &f : {fifo_, world_, profile_})
            unlink(f.c_str());
        rmdir(dir_.c_str());
    }
    static void ResetProfile()
    {
        ze::DropIniCache();
        ze::fZedSubSysProfileRead = false;
    }
    static void Write(const std::string &path, const std::string &text)
    {
        // A new file under the name: the change shows in its inode.
        const std::string tmp = path + ".new";
        std::ofstream(tmp, std::ios::binary | std::ios::trunc) << text;
        rename(tmp.c_str(), path.c_str());
    }
    static std::string Ports()
    {
        char buf[64] = "";
        ZebEnumPorts2(1, 0, buf, sizeof buf);
        return buf;
    }
    static uint32_t StatusWord()
    {
        uint8_t area[4] = {};
        EXPECT_EQ(ZebQueryStatus2(1, 0, area, sizeof area), 4u);
        return ZeLoad16(area);
    }

    std::string dir_, fifo_, world_, profile_;
};

constexpr uint32_t kDefaultOrderWord = 0x33D0; // kernel and ZeLAN named
constexpr uint32_t kZeNetOnlyWord = 0x03D0;

TEST_F(FileReads, AFifoAsWorldFileIsRefusedAtOnce)
{
    setenv("ZESIM_FILE", fifo_.c_str(), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Ports(), "");
    EXPECT_EQ(Ports(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "libze: world file " + fifo_ + ": not a regular file; using an empty world\n");
}

TEST_F(FileReads, AFifoAsProfileReadsAsTheDefaults)
{
    setenv("ZE_PROFILE_FILE", fifo_.c_str(), 1);
    EXPECT_EQ(StatusWord(), kDefaultOrderWord);
}

TEST_F(FileReads, AnotherProcessIsNotHeldUpMeanwhile)
{
    setenv("ZESIM_FILE", fifo_.c_str(), 1);
    setenv("ZE_PROFILE_FILE", fifo_.c_str(), 1);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t reader = fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        // Calls that read both files, again and again.
        alarm(20);
        close(ready[0]);
        (void)!write(ready[1], "x", 1);
        for (int i = 0; i < 2000; ++i) {
            Ports();
            ZebEnumServers2(0, nullptr, 0);
        }
        _exit(0);
    }
    close(ready[1]);
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    int done = 0;
    for (int i = 0; i < 200; ++i) {
        const uint32_t h = ZebAllocMem(0, 16);
        if (h && ZebFreeMem(h))
            ++done;
    }
    EXPECT_EQ(done, 200);
    int status = 0;
    ASSERT_EQ(waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The enter hook runs inside the API lock's taking: what a call read before
// it is the files' first version, what it read under the lock the second.
std::string gWorld, gProfile;
int RewriteFiles(int)
{
    if (!gWorld.empty())
        std::ofstream(gWorld + ".new")
            << "[World]\nports = two\n[Port two]\nname = TWO\nnumber = 2\n";
    if (!gProfile.empty())
        std::ofstream(gProfile + ".new") << "[Driver]\nSubSystem = kernel, ZeLAN\n";
    for (const std::string &f : {gWorld, gProfile})
        if (!f.empty())
            rename((f + ".new").c_str(), f.c_str());
    return 0;
}

TEST_F(FileReads, BothAreReadBeforeTheLockIsTaken)
{
    Write(world_, "[World]\nports = one\n[Port one]\nname = ONE\nnumber = 1\n");
    Write(profile_, "[Driver]\nSubSystem = ZeNet\n");
    setenv("ZESIM_FILE", world_.c_str(), 1);
    setenv("ZE_PROFILE_FILE", profile_.c_str(), 1);
    SetLockHooks(&RewriteFiles, nullptr);
    gWorld = world_;
    EXPECT_EQ(Ports(), "ONE");
    gWorld.clear();
    gProfile = profile_;
    EXPECT_EQ(StatusWord(), kZeNetOnlyWord);
    gProfile.clear();
    SetLockHooks(nullptr, nullptr);
    EXPECT_EQ(Ports(), "TWO"); // the next call sees the change
}

// A diagnosis uses the world as its call read it, to the end of the call:
// another thread's call that reads the world file again (and so replaces
// the world) gets no further than that before the diagnosis has ended. The
// diagnosing thread's leave hook lets the other call go and watches, for a
// while, whether it reaches the API lock (its enter hook).
pthread_t gDiagnosing;
std::atomic<int> gStage {0}; // 1: the other call may go; 2: it read the files
int gSeen = 0;               // the stage as the diagnosis ended
int OtherCallReached(int)
{
    if (!pthread_equal(pthread_self(), gDiagnosing) && gStage == 1)
        gStage = 2;
    return 0;
}
int LetTheOtherCallGo(int)
{
    if (!pthread_equal(pthread_self(), gDiagnosing) || gStage != 0)
        return 0;
    gStage = 1;
    for (int i = 0; i < 30 && gStage != 2; ++i)
        usleep(10 * 1000);
    gSeen = gStage;
    return 0;
}

TEST_F(FileReads, TheWorldStaysWhileADiagnosisUsesIt)
{
    const std::string server = "[Server alpha]\nname = Alpha\ndiag = 313131\n";
    Write(world_, "[World]\nservers = alpha\n" + server);
    setenv("ZESIM_FILE", world_.c_str(), 1);
    const uint32_t alpha = ZeOpenSubSystem("zesys", "alpha");
    ASSERT_NE(alpha, 0u);
    gDiagnosing = pthread_self();
    gStage = 0;
    gSeen = 0;
    std::thread other([this, &server] {
        while (gStage == 0)
            usleep(1000);
        Write(world_,
            "[World]\nports = two\nservers = alpha\n[Port two]\nname = TWO\nnumber = 2\n" + server);
        Ports();
    });
    SetLockHooks(&OtherCallReached, &LetTheOtherCallGo);
    char buf[8] = "";
    EXPECT_EQ(ZebDiagnose2(alpha, 0x10, buf, 3, 0), 3u);
    other.join();
    SetLockHooks(nullptr, nullptr);
    EXPECT_EQ(std::string(buf), "111");
    EXPECT_EQ(gSeen, 1) << "another call read the world file again during a diagnosis";
    EXPECT_EQ(Ports(), "TWO");
    ZeReleaseSubSystem(alpha);
}

} // namespace
