// Profile saves killed at random moments: a child saves two texts in turn
// without end and is killed with SIGKILL, 200 times; after every kill the
// profile holds one of the two texts whole, and the next save removes the
// temporary files the killed children left.
#include "ini_helpers.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <random>
#include <sstream>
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

std::string Contents(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Names(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *d = opendir(folder.c_str());
    while (dirent *e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    closedir(d);
    return names;
}

class IniCrash : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/ini_crash_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        path = dir + "/p.ini";
    }
    void TearDown() override
    {
        for (const std::string &name : Names(dir))
            unlink((dir + "/" + name).c_str());
        rmdir(dir.c_str());
    }
    std::string dir, path;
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
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            for (bool first = true;; first = false) {
                b.modified = true;
                b.Save();
                if (first && ::write(ready[1], "x", 1) != 1)
                    _exit(1);
                a.modified = true;
                a.Save();
            }
        }
        close(ready[1]);
        char byte;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        usleep(static_cast<useconds_t>(moment(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "kill " << kill;

        const std::string now = Contents(path);
        ASSERT_TRUE(now == textA || now == textB)
            << "kill " << kill << ": " << now.size() << " bytes";
        leftovers = static_cast<int>(Names(dir).size()) - 1;
    }
    RecordProperty("temporary files after the last kill", leftovers);

    // The next save takes away what the killed children left.
    a.modified = true;
    a.Save();
    EXPECT_EQ(Contents(path), textA);
    EXPECT_EQ(Names(dir), std::vector<std::string> {"p.ini"});
}

} // namespace
