// Profile saves killed at random moments: a child saves two texts in turn
// without end and is killed with SIGKILL, 200 times; after every kill the
// profile holds one of the two texts whole, and the next save removes the
// temporary files the killed children left.
#include "ini_helpers.h"

#include "common/process.h"
#include "common/scratch.h"

#include <chrono>
#include <cstring>
#include <random>
#include <string>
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
    testcommon::ScratchFolder scratch {"ini_crash_test"};
    const std::string dir = scratch.path();
    const std::string path = scratch.Path("p.ini");
};

TEST_F(IniCrash, KilledSavesLeaveTheOldOrTheNewText)
{
    // The two texts differ in length, so that a mix or a cut shows.
    ProfilingIni a, b;
    a.path = path;
    b.path = path;
    Fill(a, 80000, "the old text of a value");
    Fill(b, 160000, "the new and longer text of a value");
    StringBase<char> textA, textB;
    a.GetText(textA);
    b.GetText(textB);
    a.Save();

    // Kills land anywhere from before the first byte to after the rename.
    const auto start = std::chrono::steady_clock::now();
    b.modified = true;
    b.Save();
    a.modified = true;
    a.Save();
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
                    b.modified = true;
                    b.Save();
                    if (first && !self.Tell('x'))
                        return 1;
                    a.modified = true;
                    a.Save();
                }
            } catch (...) {
                return 2;
            }
        });
        char saved = 0;
        ASSERT_TRUE(child.Hear(saved)) << "kill " << kill << ": the child did not save";
        usleep(static_cast<useconds_t>(moment(random)));
        ASSERT_TRUE(child.Kill()) << "kill " << kill;

        const std::string now = scratch.Read("p.ini");
        ASSERT_TRUE(now == textA || now == textB)
            << "kill " << kill << ": " << now.size() << " bytes";
        leftovers = static_cast<int>(FolderNames(dir).size()) - 1;
    }
    RecordProperty("temporary files after the last kill", leftovers);

    // The next save takes away what the killed children left.
    a.modified = true;
    a.Save();
    EXPECT_EQ(scratch.Read("p.ini"), textA);
    EXPECT_EQ(FolderNames(dir), std::vector<std::string> {"p.ini"});
}

} // namespace
