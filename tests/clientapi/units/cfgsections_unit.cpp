// The value table, the reading of profile values into it and the subsystem
// order, on profiles named through ZE_PROFILE_FILE.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "callframe.h"
#include "cfgsections.h"
#include "envtable.h"
#include "inireader.h"
#include "common/scratch.h"

namespace {

class Profile : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("ZE_PROFILE_FILE", path_.c_str(), 1);
        Reset();
    }
    void TearDown() override
    {
        Reset();
        unsetenv("ZE_PROFILE_FILE");
    }
    static void Reset()
    {
        ze::DropIniCache();
        ze::fZedSubSysProfileRead = false;
        for (auto &row : ze::gaevZE) {
            std::free(row.current);
            row.current = nullptr;
        }
        ResetCallContext();
    }
    void Write(const std::string &text)
    {
        Reset();
        file_.Write(text);
    }
    static std::vector<int> Order()
    {
        ze::ReadSubSystemOrder();
        std::vector<int> out;
        for (int i = 0; i < 4 && ze::abSubSysOrder[i]; ++i)
            out.push_back(ze::abSubSysOrder[i]);
        return out;
    }
    testcommon::ScratchFile file_ {"zesys_unit"};
    const std::string &path_ = file_.path();
};

TEST_F(Profile, SeamAndDefaultPath)
{
    EXPECT_STREQ(ze::RuntimeProfilePath(), path_.c_str());
    unsetenv("ZE_PROFILE_FILE");
    EXPECT_STREQ(ze::RuntimeProfilePath(), "/etc/drov/SELVANE/SELVANE.INI");
    setenv("ZE_PROFILE_FILE", "", 1);
    EXPECT_STREQ(ze::RuntimeProfilePath(), "/etc/drov/SELVANE/SELVANE.INI");
}

TEST_F(Profile, SectionNumbers)
{
    const char *expect[] = {"General", "Driver", "Driver", nullptr, nullptr, nullptr, nullptr,
        "ZeLAN", "User", "ZeLAN Client", "ZeNet Clients", nullptr};
    for (int n = 0; n < 12; ++n) {
        const char *got = ze::ProfileSectionName(n);
        if (expect[n])
            EXPECT_STREQ(got, expect[n]) << n;
        else
            EXPECT_EQ(got, nullptr) << n;
    }
    EXPECT_EQ(ze::ProfileSectionName(-1), nullptr);
}

TEST_F(Profile, SubsystemOrders)
{
    struct Case {
        const char *text;
        std::vector<int> order;
    };
    const Case cases[] = {
        {"[Driver]\nSubSystem = ZeNet , kernel\n", {4, 1}},
        {"[Driver]\nSubSystem=\"KERNEL\"\n", {1}},
        {"[Driver]\nSubSystem=zelan,zelan,kernel,zenet\n", {2, 2, 1}},
        {"[Driver]\nSubSystem=foo, zenet x, kernelx\n", {}},
        {"[Driver]\nSubSystem= , ZENET\n", {4}},
        {"[Driver]\nSubSystem=\n", {1, 2, 4}},
        {"[General]\nSubSystem=ZeNet\n", {1, 2, 4}},
        {"[driver]\nsubsystem=Kernel ,ZeLan\n", {1, 2}},
    };
    for (const Case &c : cases) {
        Write(c.text);
        EXPECT_EQ(Order(), c.order) << c.text;
    }
    // Read once; a changed file is seen only after the mark is cleared and
    // the cache dropped.
    Write("[Driver]\nSubSystem=ZeNet\n");
    EXPECT_EQ(Order(), std::vector<int> {4});
    file_.Write("[Driver]\nSubSystem=Kernel\n");
    EXPECT_EQ(Order(), std::vector<int> {4});
    ze::fZedSubSysProfileRead = false;
    EXPECT_EQ(Order(), std::vector<int> {4});
    ze::fZedSubSysProfileRead = false;
    ze::DropIniCache();
    EXPECT_EQ(Order(), std::vector<int> {1});
}

TEST_F(Profile, EmptyValueThenNextKey)
{
    Write("[Driver]\nSubSystem=\nZELANG=TRUE\n");
    char buf[256];
    EXPECT_EQ(ze::ReadProfileValue(1, "SubSystem", buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "");
    // The first empty read records the default.
    EXPECT_STREQ(ze::GetEnvValue(2), "Kernel,ZeLan");
    EXPECT_EQ(ze::ReadProfileValue(2, "ZELANG", buf, sizeof buf), 4u);
    EXPECT_STREQ(buf, "TRUE");
    EXPECT_STREQ(ze::GetEnvValue(10), "TRUE");
}

TEST_F(Profile, RowsOfKeys)
{
    Write("[General]\nZEPORTENUM=ENUM\nZEPORT=Com\nIpPort=1234\nConnectTimeout=7\nBaudrate=9600\n"
          "SERVERNAME=srv\nZEPORTNAMEX=/dev/x\n");
    struct Case {
        const char *key;
        int row;
        const char *value;
    };
    const Case cases[] = {
        {"ZEPORTENUM", 7, "ENUM"},
        {"ZEPORT", 8, "Com"},
        {"IpPort", 5, "1234"},
        {"ConnectTimeout", 11, "7"},
        {"Baudrate", 6, "9600"},
        {"SERVERNAME", 4, "srv"},
        {"ZEPORTNAMEX", 0, "/dev/x"},
    };
    char buf[64];
    for (const Case &c : cases) {
        ResetCallContext();
        ze::ReadProfileValue(0, c.key, buf, sizeof buf);
        EXPECT_STREQ(ze::GetEnvValue(c.row), c.value) << c.key;
        EXPECT_EQ(CallError(), 0) << c.key;
    }
    // Row names are matched with case (the file's keys without): "ipport"
    // reads IpPort's value but has no row.
    ResetCallContext();
    EXPECT_EQ(ze::ReadProfileValue(0, "ipport", buf, sizeof buf), 4u);
    EXPECT_STREQ(buf, "1234");
    EXPECT_EQ(CallError(), 4);
    EXPECT_STREQ(ze::GetEnvValue(5), "1234");
    // A value that the recorded one begins with changes nothing.
    Write("[General]\nIpPort=12\n");
    ze::SetEnvValue(5, "1234");
    ze::ReadProfileValue(0, "IpPort", buf, sizeof buf);
    EXPECT_STREQ(ze::GetEnvValue(5), "1234");
}

TEST_F(Profile, ReadingKeepsAnEarlierCallError)
{
    Write("[Driver]\nZELANG=TRUE\n");
    char buf[64];
    SetCallError(5);
    ze::ReadProfileValue(2, "ZELANG", buf, sizeof buf);
    EXPECT_EQ(CallError(), 5);
    ze::ReadProfileValue(2, "NoRow", buf, sizeof buf);
    EXPECT_EQ(CallError(), 5);
    SetCallError(0);
    ze::ReadProfileValue(2, "ZELANG", buf, sizeof buf);
    EXPECT_EQ(CallError(), 0);
}

TEST_F(Profile, SectionListThroughANumberWithoutSection)
{
    Write("[General]\n[Driver]\nk=v\n");
    char buf[64];
    EXPECT_EQ(ze::ReadProfileValue(3, "X", buf, sizeof buf), 16u);
    EXPECT_EQ(std::memcmp(buf, "General\0Driver\0\0", 16), 0);
}

TEST_F(Profile, SetEnvValue)
{
    EXPECT_EQ(ze::GetEnvValueCount(), 12);
    SetCallError(7);
    EXPECT_EQ(ze::SetEnvValue(12, "x"), -1);
    EXPECT_EQ(CallError(), 4);
    EXPECT_EQ(ze::SetEnvValue(3, nullptr), 9);
    EXPECT_STREQ(ze::GetEnvValue(3), "localhost");
    EXPECT_EQ(CallError(), 0);
    EXPECT_EQ(ze::SetEnvValue(3, "hostA"), 5);
    EXPECT_EQ(ze::SetEnvValue(3, "host"), 4);
    EXPECT_STREQ(ze::GetEnvValue(3), "hostA");
    EXPECT_EQ(ze::SetEnvValue(3, ""), 9);
    EXPECT_STREQ(ze::GetEnvValue(3), "localhost");
    const char *defaults[] = {"/dev/ttyS", "*,*,/D,/D", "Kernel,ZeLan", "localhost", "localhost",
        "22347", "19200", "DIGIT", "Com,USB", "/D,/D,/D,/D", "FALSE", "10"};
    for (unsigned row = 0; row < 12; ++row) {
        EXPECT_EQ(ze::gaevZE[row].index, row);
        EXPECT_STREQ(ze::gaevZE[row].def, defaults[row]);
    }
}

TEST_F(Profile, WordHelpers)
{
    const char *text = "keRNel ,x";
    const char *behind = ze::MatchUpperPrefix(text, "KERNEL");
    ASSERT_NE(behind, nullptr);
    EXPECT_EQ(behind, text + 6);
    EXPECT_EQ(ze::MatchUpperPrefix("KERN", "KERNEL"), nullptr);
    EXPECT_EQ(ze::MatchUpperPrefix("ZELAN", "ZENET"), nullptr);
    const char *p = " \t, \tnext";
    ze::SkipSeparator(&p);
    EXPECT_STREQ(p, "next");
    p = " \t,,x";
    ze::SkipSeparator(&p);
    EXPECT_STREQ(p, ",x");
    p = "\t x";
    ze::SkipBlanks(&p);
    EXPECT_STREQ(p, "x");
}

} // namespace
