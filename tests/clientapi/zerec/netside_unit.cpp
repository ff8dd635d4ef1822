// The network side's answers for the system, version, management and
// diagnosis functions, called as those facade functions call them: inside a
// call context that BeginHandleCall set up on a server handle.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "internal.h"
#include "netside.h"
#include "portdriver.h"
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
        int error = 0;
        alpha_ = ze::net::OpenSubSystem("unit", "alpha", error);
        ASSERT_GE(alpha_, 16u) << error;
        other_ = ze::net::OpenSubSystem("unit", "NOADDR", error);
        ASSERT_GE(other_, 16u) << error;
    }
    void TearDown() override
    {
        EXPECT_EQ(ze::net::ReleaseSubSystem(alpha_), 0);
        EXPECT_EQ(ze::net::ReleaseSubSystem(other_), 0);
    }
    void Begin(uint32_t handle, uint32_t flags) { ASSERT_TRUE(BeginHandleCall(handle, flags)); }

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
    const uint8_t *remote = ze::net::RemoteRecord();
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
    EXPECT_EQ(ze::net::QuerySystem(buf, sizeof buf), need);
    ZebSystem sys;
    std::memcpy(&sys, buf, sizeof sys);
    const char *name = sys.name; // the slot lies unaligned in the packed record
    EXPECT_EQ(name, reinterpret_cast<const char *>(buf + sizeof sys));
    EXPECT_STREQ(name, "Alpha system");
    EXPECT_EQ(sys.value39, 1);
    EXPECT_EQ(sys.value86, 0xFFF0);
    std::memset(buf, 0, sizeof buf);
    Begin(alpha_, 0); // the default flags bring 0x80000: an offset
    EXPECT_EQ(ze::net::QuerySystem(buf, sizeof buf), need);
    std::memcpy(&sys, buf, sizeof sys);
    name = sys.name;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(name), sizeof sys);
    EXPECT_EQ(sys.flags & 0x80000u, 0x80000u);
    std::memset(buf, 0, sizeof buf);
    EXPECT_EQ(ze::net::QuerySystem(buf, sizeof(ZebSystem) + 4), need);
    std::memcpy(&sys, buf, sizeof sys);
    name = sys.name;
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(sys.value27, 5);
    EXPECT_EQ(CallError(), 0);
    Begin(other_, 0);
    EXPECT_EQ(ze::net::QuerySystem(buf, sizeof buf), 0u);
    EXPECT_EQ(CallError(), 98);
}

TEST_F(NetSide, AddressVersionsAndControl)
{
    std::string address;
    Begin(alpha_, 0);
    EXPECT_TRUE(ze::net::QueryAddress(address));
    EXPECT_EQ(address, "192.0.2.1");
    uint8_t v[32];
    EXPECT_EQ(ze::net::QueryInfo(v), 32u);
    ZebVersion d, s;
    std::memcpy(&d, v, 16);
    std::memcpy(&s, v + 16, 16);
    EXPECT_EQ(d.major, 6);
    EXPECT_EQ(d.minor, 40);
    EXPECT_EQ(d.day, 22);
    EXPECT_EQ(d.last, 7u);
    EXPECT_EQ(s.build, 120);
    EXPECT_EQ(ze::net::VersionWord(), 0x11802u);
    EXPECT_TRUE(ze::net::Control(0x00, 2, nullptr, 0));
    EXPECT_EQ(CallError(), 0);
    Begin(other_, 0);
    EXPECT_FALSE(ze::net::QueryAddress(address));
    EXPECT_EQ(CallError(), 11);
    Begin(other_, 0);
    EXPECT_EQ(ze::net::QueryInfo(v), 0u);
    EXPECT_EQ(CallError(), 99);
    Begin(other_, 0);
    EXPECT_EQ(ze::net::VersionWord(), 0u);
    EXPECT_EQ(CallError(), 97);
    Begin(other_, 0);
    EXPECT_FALSE(ze::net::Control(0x20, 1, nullptr, 0));
    EXPECT_EQ(CallError(), 100);
    EXPECT_EQ(ze::LocalDriverControl(2), 129);
}

TEST_F(NetSide, ServerLists)
{
    std::string list;
    int error = 0;
    EXPECT_TRUE(ze::net::ServerList(false, true, list, error));
    EXPECT_EQ(list, "Alpha|noaddr");
    EXPECT_TRUE(ze::net::ServerList(true, true, list, error));
    EXPECT_EQ(list, "192.0.2.1|noaddr"); // no address: the name
    EXPECT_FALSE(ze::net::ServerList(false, false, list, error));
    EXPECT_EQ(error, 96);
    world_.Write("[World]\n");
    EXPECT_TRUE(ze::net::ServerList(false, true, list, error));
    EXPECT_EQ(list, "");
    world_.Write("[World]\nnetwork = no\nnetwork_error = 99\n");
    EXPECT_FALSE(ze::net::ServerList(false, true, list, error));
    EXPECT_EQ(error, 99);
    Begin(alpha_, 0);
    std::string address;
    EXPECT_FALSE(ze::net::QueryAddress(address));
    EXPECT_EQ(CallError(), 99);
}

TEST_F(NetSide, ManagementQueriesAndDiagnosis)
{
    uint8_t buf[16];
    Begin(alpha_, 0x80000);
    EXPECT_EQ(ze::net::QueryNet(ze::net::kNetServer, 0, 0, buf, 16), 8u);
    EXPECT_EQ(buf[7], 8);
    Begin(alpha_, 0x80000);
    EXPECT_EQ(ze::net::QueryNet(ze::net::kNetServer, 0, 0, buf, 4), 8u);
    EXPECT_EQ(CallError(), 5);
    Begin(alpha_, 0x80010);
    EXPECT_EQ(ze::net::QueryNet(ze::net::kNetServer, 0, 0, buf, 16), 1u);
    Begin(alpha_, 0x80000);
    EXPECT_EQ(ze::net::QueryNet(ze::net::kNetCluster, 3, 0, buf, 16), 2u);
    Begin(alpha_, 0x80000);
    EXPECT_EQ(ze::net::QueryNet(ze::net::kNetCluster, 4, 0, buf, 16), 0u);
    EXPECT_EQ(CallError(), 4);
    Begin(alpha_, 0x80000);
    EXPECT_EQ(ze::net::QueryNet(ze::net::kNetUser, 1, 2, buf, 16), 3u);
    EXPECT_EQ(buf[2], 0x0e);
    Begin(alpha_, 0x30);
    EXPECT_EQ(ze::net::Diagnose(const_cast<char *>("abc"), 4, 1), 4u);
    Begin(alpha_, 0x00);
    EXPECT_EQ(ze::net::Diagnose(buf, 2, 0), 2u);
    EXPECT_EQ(buf[1], 'K');
    Begin(alpha_, 0x00);
    EXPECT_EQ(ze::net::Diagnose(buf, 16, 0), 3u);
    Begin(other_, 0x80000);
    EXPECT_EQ(ze::net::QueryNet(ze::net::kNetUser, 1, 2, buf, 16), 0u);
    EXPECT_EQ(CallError(), 101);
    Begin(other_, 0);
    EXPECT_EQ(ze::net::Diagnose(buf, 16, 0), 0u);
    EXPECT_EQ(CallError(), 103);
}

TEST_F(NetSide, RemoteRecordOnlyForThisProcessesOwnSlot)
{
    Begin(alpha_, 0);
    ASSERT_NE(ze::net::RemoteRecord(), nullptr);
    // Another handle's slot in this process does not stand for alpha.
    gctxCall.remoteSystem =
        LookUpRemoteSystem(static_cast<const SubSystemRecord *>(GetHandleData(other_))->remoteSlot);
    EXPECT_EQ(ze::net::RemoteRecord(), nullptr);
}
