// The world file parser and its loader, compiled in directly: they are
// libze's internals and hold no process-shared state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "sim/simstate.h"
#include "sim/simworld.h"

#include "common/scratch.h"

using zesim::ParseWorld;
using zesim::World;

namespace {

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

World Parse(const std::string &text)
{
    World w;
    std::string error;
    EXPECT_TRUE(ParseWorld(text, w, error)) << error;
    return w;
}

std::string Fail(const std::string &text)
{
    World w;
    std::string error;
    EXPECT_FALSE(ParseWorld(text, w, error)) << text;
    return error;
}

} // namespace

TEST(SimWorldParse, DemoWorldHasEveryKindOfPortKeyAndServer)
{
    World w = Parse(ReadFile(std::string(PARVEX_SOURCE_DIR) + "/data/demo.ini"));
    ASSERT_EQ(w.local.ports.size(), 5u);
    EXPECT_EQ(w.local.ports[0].name, "LPT1");
    EXPECT_EQ(w.local.ports[0].config[0], 0x78);
    EXPECT_EQ(w.local.ports[0].config[1], 0x03);
    EXPECT_EQ(w.local.ports[0].config[12], 1);
    EXPECT_EQ(w.local.ports[3].config[12], 5); // PCI
    EXPECT_TRUE(w.local.ports[4].keys.empty());
    ASSERT_EQ(w.servers.size(), 3u);
    EXPECT_EQ(w.servers[0].name, "ALPHA");
    EXPECT_EQ(w.servers[0].ports.nameMax, zesim::kServerPortNameMax);
    EXPECT_EQ(w.servers[0].net.count("server.0"), 1u);
    EXPECT_EQ(w.servers[0].net.at("server.0").size(), 64u);
    EXPECT_EQ(w.servers[0].net.at("cluster.0.1").size(), 56u);
    // Every record version 1 to 5, every entry kind, extension kind and flag.
    std::set<unsigned> versions, kinds, extensions;
    unsigned flags = 0;
    auto scan = [&](const zesim::PortSet &set) {
        for (const auto &p : set.ports)
            for (const auto &k : p.keys) {
                versions.insert(k.version);
                for (const auto &e : k.entries)
                    if (e.present) {
                        kinds.insert((e.word >> 8) & 15);
                        extensions.insert((e.word >> 12) & 7);
                        flags |= e.word & 0x70000;
                    }
            }
    };
    scan(w.local);
    for (const auto &s : w.servers)
        scan(s.ports);
    EXPECT_EQ(versions, (std::set<unsigned> {1, 2, 3, 4, 5}));
    EXPECT_EQ(kinds.size(), 16u);
    EXPECT_EQ(extensions.size(), 8u);
    EXPECT_EQ(flags, 0x70000u);
}

TEST(SimWorldParse, DocumentedExampleParses)
{
    std::string doc = ReadFile(std::string(PARVEX_SOURCE_DIR) + "/docs/simulation.md");
    std::size_t b = doc.find("```ini\n");
    ASSERT_NE(b, std::string::npos);
    std::size_t e = doc.find("```", b + 7);
    World w = Parse(doc.substr(b + 7, e - b - 7));
    ASSERT_EQ(w.local.ports.size(), 2u);
    ASSERT_EQ(w.local.ports[0].keys.size(), 1u);
    const zesim::Key &k = w.local.ports[0].keys[0];
    EXPECT_EQ(k.serial, 100234u);
    EXPECT_EQ(k.entries[1].values[2], 0x07EE060Fu);
    EXPECT_FALSE(k.entries[3].present);
    EXPECT_EQ(k.answer[31], 0x20);
    ASSERT_EQ(w.servers.size(), 1u);
    EXPECT_EQ(w.servers[0].driverVersion[0], 6);
    EXPECT_EQ(w.servers[0].driverVersion[2], 40);
    EXPECT_EQ(w.servers[0].driverVersion[10], 12); // month
    EXPECT_EQ(w.servers[0].remote[3], 3);
    EXPECT_EQ(w.local.aliases.size(), 1u);
    EXPECT_EQ(w.local.aliases[0].number, 0x207u);
}

TEST(SimWorldParse, EmptyTextAndCommentsAreAnEmptyWorld)
{
    World w = Parse("\xEF\xBB\xBF; nothing\n# here\n\n");
    EXPECT_TRUE(w.local.ports.empty());
    EXPECT_TRUE(w.servers.empty());
    EXPECT_TRUE(w.network);
    World n = Parse("[World]\nnetwork = no\nnetwork_error = 99\n");
    EXPECT_FALSE(n.network);
    EXPECT_EQ(n.networkError, 99);
}

TEST(SimWorldParse, ValuesNumbersAndLimits)
{
    World w = Parse(
        "[world]\r\nPORTS = a ,b\r\n[Port a]\nname = \" A1 \"\nnumber = 0xFFFF\nconfig = 01:02-03 "
        "04\n"
        "[Port b]\nname = abcdefghijklmnopqrs\nnumber = 7\nitem = x|y\n[Port unused]\nname=|||\n");
    ASSERT_EQ(w.local.ports.size(), 2u);
    EXPECT_EQ(w.local.ports[0].name, " A1 ");
    EXPECT_EQ(w.local.ports[0].number, 0xFFFFu);
    EXPECT_EQ(w.local.ports[0].config[3], 4);
    EXPECT_EQ(w.local.ports[0].config[4], 0);
    EXPECT_EQ(w.local.ports[1].name.size(), 19u);
    // An empty byte string is all zeros.
    World e = Parse("[World]\nports=p\n[Port p]\nname=a\nnumber=1\nconfig=\n");
    EXPECT_EQ(e.local.ports[0].config[0], 0);
    // A server port may have 31 characters, a local one 19.
    Parse("[World]\nservers=s\n[Server s]\nports=p\n[Port "
          "p]\nname=abcdefghijklmnopqrstuvwxyz01234\nnumber=1\n");
}

TEST(SimWorldParse, FaultsNameTheLine)
{
    struct Case {
        const char *text;
        const char *what;
    } cases[] = {
        {"[World]\nports = p\n", "line 2: no section [Port p]"},
        {"[World]\nports = p, p\n[Port p]\nname=a\nnumber=1\n", "line 2: [Port p] is listed twice"},
        {"[World]\nports = p\n[Port p]\nname=abcdefghijklmnopqrst\nnumber=1\n",
            "line 4: name longer than 19"},
        {"[World]\nservers=s\n[Server s]\nports=p\n[Port "
         "p]\nname=abcdefghijklmnopqrstuvwxyz012345\nnumber=1\n",
            "line 6: name longer than 31"},
        {"[World]\nports = p\n[Port p]\nname=a|b\nnumber=1\n", "line 4: name must not contain '|'"},
        {"[World]\nports = p\n[Port p]\nname=a\nnumber=0x10000\n", "line 5: number out of range"},
        {"[World]\nports = p\n[Port p]\nname=a\n", "line 3: [Port p] has no number"},
        {"[World]\nports = p,q\n[Port p]\nname=a\nnumber=1\n[Port q]\nname=A\nnumber=2\n",
            "line 6: port name \"A\" used twice"},
        {"[World]\nports = p,q\n[Port p]\nname=a\nnumber=1\n[Port q]\nname=b\nnumber=1\n",
            "line 6: port number 1 used twice"},
        {"[World]\nnetwork = maybe\n", "line 2: bad truth value"},
        {"[World]\nbogus = 1\n", "line 2: unknown key \"bogus\""},
        {"[World]\nnetwork = 1\nnetwork = 0\n", "line 3: key \"network\" given twice"},
        {"network = 1\n", "line 1: key outside a section"},
        {"[World]\njunk\n", "line 2: line without '='"},
        {"[World\n", "line 1: section header without ']'"},
        {"[Thing x]\n", "line 1: unknown section"},
        {"[Port]\n", "line 1: [Port] needs an id"},
        {"[World]\n[World]\n", "line 2: section [World] appears twice"},
        {"[World]\nports=p\n[Port p]\nname=a\nnumber=1\nkeys=k\n[Key k]\nstatus = 0\n",
            "line 8: odd hex digit"},
        {"[World]\nports=p\n[Port p]\nname=a\nnumber=1\nkeys=k\n[Key k]\nanswer = zz\n",
            "line 8: bad hex byte string"},
        {"[World]\nports=p\n[Port p]\nname=a\nnumber=1\nkeys=k\n[Key k]\nentry0 = 1,2,3,4,5,6\n",
            "line 8: entry0 takes at most 5"},
        {"[World]\nports=p\n[Port p]\nname=a\nnumber=1\nkeys=k\n[Key k]\nserial = 0x100000000\n",
            "line 8: bad number for serial"},
        {"[World]\nports=p\n[Port p]\nname=a\nnumber=1\nkeys=k\n[Key k]\nprefix = -1\n",
            "line 8: bad number for prefix"},
        {"[World]\nservers=s,t\n[Server s]\n[Server t]\nname=S\n",
            "line 4: server name \"S\" used twice"},
        {"[World]\nservers=s\n[Server s]\nnet.bogus.1 = 00\n", "line 4: bad network query key"},
        {"[World]\nservers=s\n[Server s]\nremote = "
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000000000000000000000000000000000000000000000000000\n",
            "line 4: remote holds more than 132 bytes"},
        {"[World]\nports=a,,b\n", "line 2: empty item in list"},
        {"[World]\nalias.x|y = 3\n", "line 2: bad alias name"},
        {"[World]\nnetwork=1\n\x01\n", "line 3: line without '='"},
        {"[World]\nnetwork=\x01\n", "line 2: control character in value"},
    };
    for (const Case &c : cases) {
        std::string error = Fail(c.text);
        EXPECT_EQ(error.rfind(c.what, 0), 0u) << "text: " << c.text << "\nerror: " << error;
    }
    EXPECT_EQ(Fail(std::string("[World]\0", 8)), "file holds a NUL byte");
}

TEST(SimWorldParse, FailureLeavesTheWorldUntouched)
{
    World w;
    std::string error;
    ASSERT_TRUE(ParseWorld("[World]\nports=p\n[Port p]\nname=a\nnumber=1\n", w, error));
    ASSERT_FALSE(ParseWorld("[World]\nports=p,q\n[Port p]\nname=b\nnumber=2\n", w, error));
    ASSERT_EQ(w.local.ports.size(), 1u);
    EXPECT_EQ(w.local.ports[0].name, "a");
}

class SimWorldLoad : public ::testing::Test {
protected:
    void Write(const std::string &text) { folder_.Write("world.ini", text); }

    testcommon::ScratchFolder folder_ {"zesim"};
    const std::string path_ = folder_.Path("world.ini");
    testcommon::ScopedEnv world_ {"ZESIM_FILE", path_.c_str()};
};

TEST_F(SimWorldLoad, MissingFileIsEmptyAndChangesAreSeen)
{
    EXPECT_TRUE(zesim::Refresh().local.ports.empty());
    Write("[World]\nports=p\n[Port p]\nname=a\nnumber=1\n");
    ASSERT_EQ(zesim::Refresh().local.ports.size(), 1u);
    // Unchanged: the world in memory stays, with what was written into it.
    zesim::Current().local.ports[0].config[0] = 9;
    EXPECT_EQ(zesim::Refresh().local.ports[0].config[0], 9);
    Write("[World]\nports=p,q\n[Port p]\nname=a\nnumber=1\n[Port q]\nname=b\nnumber=2\n");
    ASSERT_EQ(zesim::Refresh().local.ports.size(), 2u);
    EXPECT_EQ(zesim::Current().local.ports[0].config[0], 0);
    unlink(path_.c_str());
    EXPECT_TRUE(zesim::Refresh().local.ports.empty());
}

// A file stamped just before its load is read again at the next full look,
// since an edit in the stamp's tick would keep the stamp; found as it was,
// it leaves the world in use as it is.
TEST_F(SimWorldLoad, AFileReadAgainAsItWasKeepsTheWorldInUse)
{
    Write("[World]\nports=p\n[Port p]\nname=a\nnumber=1\n");
    zesim::Refresh().local.ports[0].config[0] = 9;
    usleep(60 * 1000); // past the full look
    EXPECT_EQ(zesim::Refresh().local.ports[0].config[0], 9);
}

TEST_F(SimWorldLoad, BadFileGivesOneLineAndAnEmptyWorld)
{
    Write("[World]\nports=p\n[Port p]\nname=a\nnumber=1\n");
    ASSERT_EQ(zesim::Refresh().local.ports.size(), 1u);
    Write("[World]\nports=p\n[Port p]\nname=a\nnumber=x\n");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(zesim::Refresh().local.ports.empty());
    EXPECT_TRUE(zesim::Refresh().local.ports.empty()); // said once, not at every call
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
        "libze: world file " + path_ +
            ": line 5: bad number for number: \"x\"; using an empty world\n");
}

TEST_F(SimWorldLoad, ForcedReloadReadsAnUnchangedFile)
{
    Write("[World]\nports=p\n[Port p]\nname=a\nnumber=1\n");
    zesim::Refresh().local.ports[0].config[0] = 7;
    zesim::ForceReload();
    EXPECT_EQ(zesim::Refresh().local.ports[0].config[0], 0);
}
