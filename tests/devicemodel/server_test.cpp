// The server list and the subsystems of key servers in the simulated
// network: opening by address, system names and addresses, their ports and
// keys, and the failures a server search meets.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <dkn>

#include "device_test.h"

namespace {

// Each test here picks its simulated world with UseWorld before it makes its first dkn object,
// because the list and the subsystems read the network only when asked and answer from the world
// that is loaded by then.
TEST(Servers, ListWithNamesAddressesAndTheDriverVersion)
{
    UseWorld("desk.ini");
    dkn::ServerList list;
    // The major number sits in the high byte and the minor in the low one: version 6.40 gives 0x06
    // and 0x28, so 0x0628.
    EXPECT_EQ(list.GetDriverVersion(), 0x0628u);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_STREQ(list.GetName(0), "ALPHA");
    EXPECT_STREQ(list.GetName(2), "GAMMA");
    EXPECT_STREQ(list.GetAddress(1), "192.0.2.20");
    // Three servers make 0 to 2 the valid indexes; an index past either end gives null, not an
    // exception.
    EXPECT_EQ(list.GetName(3), nullptr);
    EXPECT_EQ(list.GetName(-1), nullptr);
    EXPECT_EQ(list.GetAddress(3), nullptr);
    // Clear drops what was read, so the next GetCount searches again and finds the same three
    // servers.
    list.Clear();
    EXPECT_EQ(list.GetCount(), 3);
}

TEST(Servers, SearchThatFindsNoServerLeavesTheListEmpty)
{
    UseWorld("empty.ini");
    dkn::ServerList list;
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetName(0), nullptr);
    // A subsystem that was never opened lists the local ports. This world has none, which is a
    // count of 0 and a null first port, not an error.
    dkn::ExtendedSubSystem local;
    EXPECT_EQ(local.GetPortCount(), 0);
    EXPECT_EQ(local.GetFirstPort(), nullptr);
}

TEST(Servers, NoNetworkIsAnError)
{
    UseWorld("nonet.ini");
    dkn::ServerList list;
    // The search runs inside GetCount, not in the constructor, so the error surfaces there. Error
    // 96 becomes number 1202 for a search, while the same code from opening a server becomes 1305.
    dkn::Exception e = Caught([&] { list.GetCount(); });
    EXPECT_EQ(e.GetErrorCode(), 96);
    EXPECT_EQ(e.number, 1202);
    // The local ports are there all the same.
    dkn::ExtendedSubSystem local;
    ASSERT_NE(local.GetFirstPort(), nullptr);
    EXPECT_STREQ(local.GetFirstPort()->GetName(), "LPT1");
}

TEST(Servers, OpenedServerShowsItsSystemAddressPortsAndKeys)
{
    UseWorld("desk.ini");
    dkn::ServerList list;
    dkn::ExtendedSubSystem server;
    // The subsystem keeps a pointer to the list, so the list is declared first and is destroyed
    // after it.
    server.SetServerList(&list);
    server.OpenServer(list, 0);
    server.SetServerIndex(0);
    EXPECT_GE(server.GetHandle(), 16u);
    EXPECT_TRUE(server.IsOpen());
    EXPECT_EQ(server.GetSystemName(), "Alpha key server");
    EXPECT_EQ(server.GetServerAddress(), "192.0.2.10");
    EXPECT_EQ(server.GetServerIndex(), 0);
    EXPECT_EQ(server.GetServerList(), &list);

    dkn::ExtendedPort *usb = server.GetFirstPort();
    ASSERT_NE(usb, nullptr);
    EXPECT_STREQ(usb->GetName(), "USB-Rack-1");
    EXPECT_EQ(usb->GetHandle(), 0x0201u);
    EXPECT_EQ(usb->GetSubSystemHandle(), server.GetHandle());
    ASSERT_NE(usb->GetNext(), nullptr);
    EXPECT_STREQ(usb->GetNext()->GetName(), "LPT-Rack-2");
    EXPECT_EQ(usb->GetNext()->GetNext(), nullptr);
    EXPECT_STREQ(usb->GetCapabilityText(), "+  US+  Ra-  C3-  C4");

    ASSERT_EQ(usb->GetBoxCount(), 1);
    dkn::Box box;
    box.Attach(usb, 0);
    EXPECT_EQ(box.GetVersion(), 7); // prefix 9
    EXPECT_EQ(box.GetVersionText(), "3");
}

TEST(Servers, AddressErrorElevenOpensWithoutAddress)
{
    UseWorld("desk.ini");
    dkn::ServerList list;
    dkn::SubSystem server;
    // Error 11 from the address query only means that there is no address: the open still
    // succeeds, with the system name read and the address left empty.
    server.OpenServer(list, 1);
    EXPECT_EQ(server.GetSystemName(), "Beta");
    EXPECT_TRUE(server.GetServerAddress().empty());
    EXPECT_TRUE(server.IsOpen());
}

TEST(Servers, SystemNameOfAHandleWhoseDefaultFlagsAskForOffsets)
{
    UseWorld("desk.ini");
    dkn::ServerList list;
    dkn::SubSystem server;
    server.OpenServer(list, 2);
    // A system record can give its name as an offset into the record instead of an address; the
    // same text must come out of both forms.
    EXPECT_EQ(server.GetSystemName(), "Gamma");
    EXPECT_EQ(server.GetServerAddress(), "192.0.2.30");
}

TEST(Servers, ReopeningAndClosingKeepNoOldNames)
{
    UseWorld("desk.ini");
    dkn::ServerList list;
    dkn::ExtendedSubSystem server;
    EXPECT_EQ(server.GetPortCount(), 4); // local first
    server.OpenServer(list, 0);
    EXPECT_EQ(server.GetPortCount(), 2);
    ASSERT_NE(server.GetFirstPort(), nullptr);
    // This opens a second server without a Close in between. The port names of the first must go:
    // had the new one been appended to the old two, the count would be 3.
    server.OpenServer(list, 1);
    EXPECT_EQ(server.GetPortCount(), 1);
    ASSERT_NE(server.GetFirstPort(), nullptr);
    EXPECT_STREQ(server.GetFirstPort()->GetName(), "COM-B");
    EXPECT_EQ(server.GetFirstPort()->GetNext(), nullptr);

    const std::uint32_t handle = server.GetHandle();
    server.Close();
    EXPECT_FALSE(server.IsOpen());
    // The old handle value can still be read after Close, so only IsOpen tells whether the
    // subsystem is in use.
    EXPECT_EQ(server.GetHandle(), handle);
    EXPECT_TRUE(server.GetSystemName().empty());

    server.OpenServer(list, 7); // beyond the list: the local subsystem
    EXPECT_EQ(server.GetHandle(), 1u);
    EXPECT_EQ(server.GetPortCount(), 4);
    ASSERT_NE(server.GetFirstPort(), nullptr);
    EXPECT_STREQ(server.GetFirstPort()->GetName(), "LPT1");
}

TEST(Servers, EachServerOfASearchOnItsOwnSubsystem)
{
    UseWorld("desk.ini");
    dkn::ServerList list;
    list.Clear();
    const int count = list.GetCount();
    std::vector<std::unique_ptr<dkn::ExtendedSubSystem>> servers;
    for (int i = 0; i < count; ++i) {
        // Holding the subsystems by pointer keeps each object at its address while the vector
        // grows.
        servers.emplace_back(new dkn::ExtendedSubSystem());
        servers.back()->SetServerList(&list);
        servers.back()->OpenServer(list, i);
        servers.back()->SetServerIndex(i);
    }
    ASSERT_EQ(servers.size(), 3u);
    EXPECT_NE(servers[0]->GetHandle(), servers[1]->GetHandle());
    EXPECT_EQ(servers[2]->GetSystemName(), "Gamma");
    servers.clear(); // releases every handle
    dkn::SubSystem again;
    again.OpenServer(list, 0);
    EXPECT_EQ(again.GetSystemName(), "Alpha key server");
}

TEST(Servers, FailedOpensAndLongRecords)
{
    UseWorld("servers.ini");
    dkn::ServerList list;
    // The first four servers each fail to open in their own way; the fifth, index 4, opens and is
    // used at the end.
    ASSERT_EQ(list.GetCount(), 5);
    struct Case {
        int index, number, code;
        const char *argument;
    } cases[] = {
        {0, 1305, 9, "192.0.2.1"},
        {1, 1305, 96, "192.0.2.2"},
        {2, 1306, 105, "192.0.2.3"},
        {3, 1202, 40, "40"},
    };
    // Codes 9, 96 and 105 have a message that names the server's address. Code 40 has none of its
    // own, so it falls to 1202 with the code itself as the argument.
    for (const Case &c : cases) {
        dkn::SubSystem server;
        dkn::Exception e = Caught([&] { server.OpenServer(list, c.index); });
        EXPECT_EQ(e.number, c.number) << c.index;
        EXPECT_EQ(e.GetErrorCode(), c.code) << c.index;
        EXPECT_EQ(e.argument1, c.argument) << c.index;
        EXPECT_EQ(server.GetHandle(), 0u);
        EXPECT_FALSE(server.IsOpen());
    }
    dkn::Exception lost = Caught([&] {
        dkn::SubSystem server;
        server.OpenServer(list, 2);
    });
    EXPECT_NE(std::string(lost.what()).find("192.0.2.3"), std::string::npos) << lost.what();

    // The longest name a world holds: the record fills the first buffer.
    dkn::SubSystem server;
    server.OpenServer(list, 4);
    // The record takes 24 bytes of header, 255 characters and the terminator: 280 bytes, just the
    // size of the first buffer.
    EXPECT_EQ(server.GetSystemName().size(), 255u);
    EXPECT_EQ(server.GetSystemName().substr(0, 16), "Long key server ");
    EXPECT_EQ(server.GetServerAddress().size(), 255u);
}

} // namespace
