// The simulated network side's answers for the system, version, management
// and diagnosis functions, asked as those facade functions ask them: with a
// request made from a call context that BeginHandleCall set up on a server
// handle.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "callframe.h"
#include "hostshare.h"
#include "netside.h"
#include "servers.h"
#include "sim/simnet.h"
#include "sim/simports.h"
#include "sim/simstate.h"
#include "world.h"

namespace {

const char kWorld[] =
    "[World]\nservers = alpha, noaddr\nfail_driver_control = 129\n"
    "[Server alpha]\nname = Alpha\naddress = 192.0.2.1\nsystem = Alpha system\nsystem_words = 1, "
    "2, 3, 4, 5, 0xFFF0\n"
    "options = 5\ndefault_flags = 0x80100\n"
    "driver_version = 6, 40, 2402, 500, 2016, 12, 22, 7\nserver_version = 3, 10, 120, 7, 2015, 3, "
    "9, 0\n"
    "version_word = 0x11802\nremote = 01 02 03\n"
    "net.server.0 = 0102030405060708\nnet.server.16 = 09\nnet.cluster.0.3 = 0a0b\nnet.user.1.2 = "
    "0c0d0e\n"
    "diag = 4f4b21\n"
    "[Server noaddr]\nfail_address = 11\nfail_info = 99\nfail_version = 97\nfail_system = 98\n"
    "fail_control = 100\nfail_net = 101\nfail_diag = 103\n";

class NetSide : public ::testing::Test {
protected:
    void SetUp() override
    {
        alpha_ = ZeOpenSubSystem("unit", "alpha");
        ASSERT_GE(alpha_, 16u) << ZebGetLastError();
        other_ = ZeOpenSubSystem("unit", "NOADDR");
        ASSERT_GE(other_, 16u) << ZebGetLastError();
    }
    void TearDown() override
    {
        EXPECT_TRUE(ZeReleaseSubSystem(alpha_));
        EXPECT_TRUE(ZeReleaseSubSystem(other_));
    }
    void Begin(uint32_t handle, uint32_t flags)
    {
        ASSERT_TRUE(BeginHandleCall(handle, flags));
        c_ = ze::BeginNetCall();
    }
    static ze::NetSide &Net() { return zesim::Network(); }

    ze::NetCall c_;
    TestWorld world_ {kWorld};
    uint32_t alpha_ = 0, other_ = 0;
};

} // namespace

TEST_F(NetSide, SubsystemRecordOfAServer)
{
    const SubSystemRecord *rec = static_cast<const SubSystemRecord *>(GetHandleData(alpha_));
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->subsystemFlags, 2u);
    EXPECT_EQ(rec->optionBits, 5u);
    EXPECT_EQ(rec->defaultFlags, 0x80100u);
    EXPECT_EQ(rec->remoteHandle, 0u);
    Begin(alpha_, 0);
    EXPECT_EQ(gctxCall.effectiveFlags, 0x80100u); // the default flags merged
    const uint8_t *remote = ze::CallRemoteRecord();
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote[2], 3);
    EXPECT_EQ(remote[131], 0);
}

TEST_F(NetSide, SystemRecord)
{
    alignas(8) uint8_t buf[64];
    std::memset(buf, 0, sizeof buf);
    Begin(alpha_, 0x40000);
    const uint32_t need = sizeof(ZebSystem) + 13;
    EXPECT_EQ(Net().QuerySystem(c_, buf, sizeof buf), need);
    ZebSystem sys;
    std::memcpy(&sys, buf, sizeof sys);
    const char *name = sys.name; // the slot lies unaligned in the packed record
    EXPECT_EQ(name, reinterpret_cast<const char *>(buf + sizeof sys));
    EXPECT_STREQ(name, "Alpha system");
    EXPECT_EQ(sys.value39, 1);
    EXPECT_EQ(sys.value86, 0xFFF0);
    std::memset(buf, 0, sizeof buf);
    Begin(alpha_, 0); // the default flags bring 0x80000: an offset
    EXPECT_EQ(Net().QuerySystem(c_, buf, sizeof buf), need);
    std::memcpy(&sys, buf, sizeof sys);
    name = sys.name;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(name), sizeof sys);
    EXPECT_EQ(sys.flags & 0x80000u, 0x80000u);
    std::memset(buf, 0, sizeof buf);
    EXPECT_EQ(Net().QuerySystem(c_, buf, sizeof(ZebSystem) + 4), need);
    std::memcpy(&sys, buf, sizeof sys);
    name = sys.name;
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(sys.value27, 5);
    EXPECT_EQ(c_.error, 0);
    Begin(other_, 0);
    EXPECT_EQ(Net().QuerySystem(c_, buf, sizeof buf), 0u);
    EXPECT_EQ(c_.error, 98);
}

TEST_F(NetSide, AddressVersionsAndControl)
{
    std::string address;
    Begin(alpha_, 0);
    EXPECT_TRUE(Net().QueryAddress(c_, address));
    EXPECT_EQ(address, "192.0.2.1");
    uint8_t v[32];
    EXPECT_TRUE(Net().QueryInfo(c_, v));
    ZebVersion d, s;
    std::memcpy(&d, v, 16);
    std::memcpy(&s, v + 16, 16);
    EXPECT_EQ(d.major, 6);
    EXPECT_EQ(d.minor, 40);
    EXPECT_EQ(d.day, 22);
    EXPECT_EQ(d.last, 7u);
    EXPECT_EQ(s.build, 120);
    EXPECT_EQ(Net().VersionWord(c_), 0x11802u);
    EXPECT_TRUE(Net().Control(c_, 0x00, 2, nullptr, 0));
    EXPECT_EQ(c_.error, 0);
    Begin(other_, 0);
    EXPECT_FALSE(Net().QueryAddress(c_, address));
    EXPECT_EQ(c_.error, 11);
    Begin(other_, 0);
    EXPECT_FALSE(Net().QueryInfo(c_, v));
    EXPECT_EQ(c_.error, 99);
    Begin(other_, 0);
    EXPECT_EQ(Net().VersionWord(c_), 0u);
    EXPECT_EQ(c_.error, 97);
    Begin(other_, 0);
    EXPECT_FALSE(Net().Control(c_, 0x20, 1, nullptr, 0));
    EXPECT_EQ(c_.error, 100);
    EXPECT_EQ(zesim::LocalPorts().Control(2), 129);
}

TEST_F(NetSide, ServerLists)
{
    std::string list;
    int error = 0;
    EXPECT_TRUE(Net().ServerList(false, true, list, error));
    EXPECT_EQ(list, "Alpha|noaddr");
    EXPECT_TRUE(Net().ServerList(true, true, list, error));
    EXPECT_EQ(list, "192.0.2.1|noaddr"); // no address: the name
    EXPECT_FALSE(Net().ServerList(false, false, list, error));
    EXPECT_EQ(error, 96);
    world_.Write("[World]\n");
    zesim::Refresh(); // as a facade call does before it takes the locks
    EXPECT_TRUE(Net().ServerList(false, true, list, error));
    EXPECT_EQ(list, "");
    world_.Write("[World]\nnetwork = no\nnetwork_error = 99\n");
    zesim::Refresh();
    EXPECT_FALSE(Net().ServerList(false, true, list, error));
    EXPECT_EQ(error, 99);
    Begin(alpha_, 0);
    std::string address;
    EXPECT_FALSE(Net().QueryAddress(c_, address));
    EXPECT_EQ(c_.error, 99);
}

TEST_F(NetSide, ManagementQueriesAndDiagnosis)
{
    uint8_t buf[16];
    Begin(alpha_, 0x80000);
    EXPECT_EQ(Net().QueryNet(c_, ze::kNetServer, 0, 0, buf, 16), 8u);
    EXPECT_EQ(buf[7], 8);
    Begin(alpha_, 0x80000);
    EXPECT_EQ(Net().QueryNet(c_, ze::kNetServer, 0, 0, buf, 4), 8u);
    EXPECT_EQ(c_.error, 5);
    Begin(alpha_, 0x80010);
    EXPECT_EQ(Net().QueryNet(c_, ze::kNetServer, 0, 0, buf, 16), 1u);
    Begin(alpha_, 0x80000);
    EXPECT_EQ(Net().QueryNet(c_, ze::kNetCluster, 3, 0, buf, 16), 2u);
    Begin(alpha_, 0x80000);
    EXPECT_EQ(Net().QueryNet(c_, ze::kNetCluster, 4, 0, buf, 16), 0u);
    EXPECT_EQ(c_.error, 4);
    Begin(alpha_, 0x80000);
    EXPECT_EQ(Net().QueryNet(c_, ze::kNetUser, 1, 2, buf, 16), 3u);
    EXPECT_EQ(buf[2], 0x0e);
    Begin(alpha_, 0x30);
    EXPECT_EQ(Net().Diagnose(c_, const_cast<char *>("abc"), 4, 1), 4u);
    Begin(alpha_, 0x00);
    EXPECT_EQ(Net().Diagnose(c_, buf, 2, 0), 2u);
    EXPECT_EQ(buf[1], 'K');
    Begin(alpha_, 0x00);
    EXPECT_EQ(Net().Diagnose(c_, buf, 16, 0), 3u);
    Begin(other_, 0x80000);
    EXPECT_EQ(Net().QueryNet(c_, ze::kNetUser, 1, 2, buf, 16), 0u);
    EXPECT_EQ(c_.error, 101);
    Begin(other_, 0);
    EXPECT_EQ(Net().Diagnose(c_, buf, 16, 0), 0u);
    EXPECT_EQ(c_.error, 103);
}

TEST_F(NetSide, RemoteRecordOnlyForThisProcessesOwnSlot)
{
    Begin(alpha_, 0);
    ASSERT_NE(ze::CallRemoteRecord(), nullptr);
    // Another handle's slot in this process does not stand for alpha.
    gctxCall.remoteSystem =
        LookUpRemoteSystem(static_cast<const SubSystemRecord *>(GetHandleData(other_))->remoteSlot);
    EXPECT_EQ(ze::CallRemoteRecord(), nullptr);
}
