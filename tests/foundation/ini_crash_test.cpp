// Profile saves killed with SIGKILL: by a new file renamed over the old one
// and in place (a profile with a second name), at random moments and, for
// in-place saves, at each step of the save. After every kill the next load
// reads the old or the new text whole, and once a save succeeds no
// temporary file and no journal is left.
#include "ini_helpers.h"

#include "common/process.h"
#include "common/scratch.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using vrn::FileString;
using vrn::ProfilingIni;
using vrn::StringBase;

constexpr int kKills = 200;

// A profile of topics with keys and values, roughly size bytes long.
void Fill(ProfilingIni &p, std::size_t size, const char *value)
{
    std::size_t written = 0;
    for (int t = 0; written < size; ++t) {
        p.SetTopic("Topic" + std::to_string(t));
        for (int k = 0; k < 20; ++k) {
            p.WriteString("Key" + std::to_string(k), value);
            written += 8 + std::strlen(value);
        }
    }
}

class IniCrash : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(mkdir(dir.c_str(), 0755), 0); }

    // Two profiles for the file, of different lengths, so that a mix or a
    // cut shows; a is saved.
    void Prepare(std::size_t sizeA, std::size_t sizeB, bool inPlace)
    {
        a.path = path;
        b.path = path;
        Fill(a, sizeA, "the old text of a value");
        Fill(b, sizeB, "the new and longer text of a value");
        a.GetText(textA);
        b.GetText(textB);
        a.Save();
        if (inPlace) {
            ASSERT_EQ(link(path.c_str(), second.c_str()), 0);
        }
    }
    static void SaveAgain(ProfilingIni &p)
    {
        p.modified = true;
        p.Save();
    }
    // The text that the next load reads.
    std::string Loaded() const
    {
        ProfilingIni p;
        p.Load(FileString(path.c_str()));
        StringBase<char> text;
        p.GetText(text);
        return text;
    }
    std::vector<std::string> Journals() const { return FolderNames(scratch.Path("state/vrn")); }

    testcommon::ScratchFolder scratch {"ini_crash_test"};
    const std::string dir = scratch.Path("profiles");
    const std::string path = dir + "/p.ini";
    const std::string second = dir + "/q.ini";
    testcommon::ScopedEnv state {"XDG_STATE_HOME", scratch.Path("state").c_str()};
    testcommon::ScopedEnv runtime {"XDG_RUNTIME_DIR", nullptr};
    ProfilingIni a, b;
    StringBase<char> textA, textB;

    // A child saves b and a in turn without end and is killed at a random
    // moment, kKills times.
    void KillAtRandomMoments(bool inPlace)
    {
        Prepare(80000, 160000, inPlace);
        // Kills land anywhere from before the first byte to after the last step.
        const auto start = std::chrono::steady_clock::now();
        SaveAgain(b);
        SaveAgain(a);
        const auto save = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start)
                              .count();
        std::mt19937 random(20240611);
        std::uniform_int_distribution<long> moment(0, std::max<long>(200, save));

        int leftovers = 0;
        for (int kill = 0; kill < kKills; ++kill) {
            testcommon::ForkedChild child([&](testcommon::ForkedChild &self) {
                try {
                    for (bool first = true;; first = false) {
                        SaveAgain(b);
                        if (first && !self.Tell('x'))
                            return 1;
                        SaveAgain(a);
                    }
                } catch (...) {
                    return 2;
                }
            });
            char saved = 0;
            ASSERT_TRUE(child.Hear(saved)) << "kill " << kill << ": the child did not save";
            usleep(static_cast<useconds_t>(moment(random)));
            ASSERT_TRUE(child.Kill()) << "kill " << kill;

            // A new file is whole even before anyone reads it.
            if (!inPlace) {
                const std::string now = scratch.Read("profiles/p.ini");
                ASSERT_TRUE(now == textA || now == textB)
                    << "kill " << kill << ": " << now.size() << " bytes";
            }
            const std::string loaded = Loaded();
            ASSERT_TRUE(loaded == textA || loaded == textB)
                << "kill " << kill << ": " << loaded.size() << " bytes";
            ASSERT_EQ(scratch.Read("profiles/p.ini"), loaded) << "kill " << kill;
            if (inPlace) {
                ASSERT_EQ(scratch.Read("profiles/q.ini"), loaded) << "kill " << kill;
            }
            ASSERT_EQ(Journals(), std::vector<std::string> {}) << "kill " << kill;
            leftovers = static_cast<int>(FolderNames(dir).size()) - (inPlace ? 2 : 1);
        }
        RecordProperty("temporary files after the last kill", leftovers);

        // The next save takes away what the killed children left.
        SaveAgain(a);
        EXPECT_EQ(scratch.Read("profiles/p.ini"), textA);
        EXPECT_EQ(scratch.Read("profiles/q.ini"), inPlace ? textA : "");
        const std::vector<std::string> names = inPlace ? std::vector<std::string> {"p.ini", "q.ini"}
                                                       : std::vector<std::string> {"p.ini"};
        EXPECT_EQ(FolderNames(dir), names);
        EXPECT_EQ(Journals(), std::vector<std::string> {});
    }
};

TEST_F(IniCrash, KilledSavesLeaveTheOldOrTheNewText)
{
    KillAtRandomMoments(false);
}

TEST_F(IniCrash, KilledInPlaceSavesLeaveTheOldOrTheNewText)
{
    KillAtRandomMoments(true);
}

#if defined(__x86_64__)

// The steps of an in-place save, as its system calls show them: the
// journal (everything before the space is reserved or the file written),
// the reservation (fallocate), the write (pwrite64), the cut (ftruncate),
// the sync of the file (fsync) and the removal of the journal (unlinkat).
enum Step {
    kJournal,
    kReserve,
    kWrite,
    kCut,
    kSync,
    kRemove,
    kSteps
};
const char *const kStepNames[kSteps] = {"journal", "reserve", "write", "cut", "sync", "remove"};

// The step that the system call nr begins, or step itself.
Step StepAfter(Step step, long nr)
{
    if (nr == SYS_fallocate && step == kJournal)
        return kReserve;
    if (nr == SYS_pwrite64 && step <= kReserve)
        return kWrite;
    if (nr == SYS_ftruncate && step == kWrite)
        return kCut;
    if (nr == SYS_fsync && step == kCut)
        return kSync;
    if (nr == SYS_unlinkat && step == kSync)
        return kRemove;
    return step;
}

// Where a traced save is killed: at the entry of the call-th system call of
// step (or after it, when atExit), a write there cut to cut bytes first.
struct KillPoint {
    Step step;
    int call;
    bool atExit;
    long cut; // -1: the whole write
};

struct Traced {
    bool traced = false;       // the child could be traced
    bool saved = false;        // its save ran to its end
    std::map<Step, int> calls; // the system calls each step made
};

// Runs p's save in a traced child and kills it at the point; with no point
// (step kSteps) the save runs to its end.
Traced TracedSave(ProfilingIni &p, const KillPoint &point)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(90);
        raise(SIGSTOP);
        p.modified = true;
        try {
            p.Save();
        } catch (...) {
            _exit(91);
        }
        _exit(0);
    }
    Traced result;
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status))
        return result;
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    Step step = kJournal;
    bool entry = true, killAtExit = false;
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr) != 0 || waitpid(pid, &status, 0) != pid)
            return result;
        result.traced = true;
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            result.saved = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            return result;
        }
        if (!WIFSTOPPED(status) || WSTOPSIG(status) != (SIGTRAP | 0x80))
            continue;
        if (!entry) {
            entry = true;
            if (killAtExit)
                break;
            continue;
        }
        entry = false;
        user_regs_struct regs;
        ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
        step = StepAfter(step, static_cast<long>(regs.orig_rax));
        const int call = result.calls[step]++;
        if (step != point.step || call != point.call)
            continue;
        const bool cut =
            (regs.orig_rax == SYS_write || regs.orig_rax == SYS_pwrite64) && point.cut >= 0;
        if (cut) {
            regs.rdx = std::min<unsigned long long>(regs.rdx, point.cut);
            ptrace(PTRACE_SETREGS, pid, nullptr, &regs);
        }
        if (!point.atExit && !cut)
            break;
        killAtExit = true;
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return result;
}

// kKills kills at each step of in-place saves that make the profile longer
// and shorter: at every system call of the step, before or after it, writes
// cut anywhere. Before the write begins the next load reads the old text,
// once the journal is being removed the new one, in between either.
TEST_F(IniCrash, InPlaceSavesKilledAtEveryStep)
{
    Prepare(20000, 40000, true);
    const KillPoint none {kSteps, 0, false, -1};
    // The calls of each step, for a save that makes the file longer and one
    // that makes it shorter.
    const Traced longer = TracedSave(b, none);
    if (!longer.traced)
        GTEST_SKIP() << "the save cannot be traced here";
    ASSERT_TRUE(longer.saved);
    ASSERT_EQ(Loaded(), textB);
    const Traced shorter = TracedSave(a, none);
    ASSERT_TRUE(shorter.saved);
    ASSERT_EQ(Loaded(), textA);
    for (int s = kJournal; s < kSteps; ++s)
        ASSERT_GT(longer.calls.count(Step(s)), 0u) << kStepNames[s];

    std::mt19937 random(20240612);
    for (int s = kJournal; s < kSteps; ++s) {
        const Step step = Step(s);
        std::map<std::string, int> outcomes;
        for (int kill = 0; kill < kKills; ++kill) {
            SCOPED_TRACE(std::string(kStepNames[s]) + " kill " + std::to_string(kill));
            // No space is reserved where the file becomes shorter.
            const bool grow = step == kReserve || kill % 2 == 0 || !shorter.calls.count(step);
            ProfilingIni &from = grow ? a : b;
            ProfilingIni &to = grow ? b : a;
            if (Loaded() != (grow ? textA : textB))
                SaveAgain(from);
            const int calls = (grow ? longer : shorter).calls.at(step);
            const std::size_t written = (grow ? textB : textA).size();
            const KillPoint point {step, int(random() % calls), random() % 2 == 0,
                random() % 3 == 0 ? -1 : long(random() % (written + 1))};
            ASSERT_TRUE(TracedSave(to, point).traced);

            const std::string loaded = Loaded();
            const bool old = loaded == (grow ? textA : textB);
            const bool now = loaded == (grow ? textB : textA);
            ASSERT_TRUE(old || now) << loaded.size() << " bytes";
            if (step <= kReserve) {
                ASSERT_TRUE(old);
            }
            if (step == kRemove) {
                ASSERT_TRUE(now);
            }
            ++outcomes[old ? "old" : "new"];
            ASSERT_EQ(Journals(), std::vector<std::string> {});
            ASSERT_EQ(FolderNames(dir), (std::vector<std::string> {"p.ini", "q.ini"}));
            ASSERT_EQ(scratch.Read("profiles/q.ini"), loaded);
        }
        RecordProperty(std::string(kStepNames[s]) + " kills leaving the old text", outcomes["old"]);
    }
    SaveAgain(b);
    EXPECT_EQ(scratch.Read("profiles/q.ini"), textB);
    EXPECT_EQ(Journals(), std::vector<std::string> {});
    EXPECT_EQ(FolderNames(dir), (std::vector<std::string> {"p.ini", "q.ini"}));
}

#endif

} // namespace
