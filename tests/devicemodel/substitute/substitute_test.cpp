// The device model over the scripted substitute for libze: call sequences,
// an old local driver, lists that change between two calls, answers out of
// shape and failures the simulated world cannot produce.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <dkn>

#include "../device_test.h"
#include "zesubst.h"

namespace {

using zesubst::Call;

// Isolates the bits that choose the kind of query, so that handlers need not care about the
// others: 0x120 and 0x128 both give 0x20, while 0x100, 0x101 and 0x108 give 0.
std::uint32_t SubFunction(const Call &c)
{
    return c.flags & 0xF0;
}

// The fixture holds the scripted answers and what the handlers recorded. Handlers installed by its
// helpers read these members at each call, so a test can change the network between two calls; a
// later On for the same function replaces the earlier handler.
class Substitute : public ::testing::Test {
protected:
    void SetUp() override { zesubst::Reset(); }

    static void DriverVersion(std::uint16_t major, std::uint16_t minor)
    {
        // Major and minor go into two 16-bit words at offsets 0 and 2. The list packs them into
        // one word, so 2 and 40 are read back as 0x0228.
        zesubst::On("ZebQueryInfo2", [major, minor](Call &c) -> std::uint32_t {
            zesubst::PutU16(c, 0, major);
            zesubst::PutU16(c, 2, minor);
            return 16;
        });
    }

    // The server list; the lists may be changed while a test runs.
    void Servers(const std::string &names, const std::string &addresses)
    {
        serverNames = names;
        serverAddresses = addresses;
        zesubst::On("ZebEnumServers2", [this](Call &c) {
            // The comma expression sets the error first and then returns 0, the failure result.
            // The same form is used by the failing handlers below.
            if (SubFunction(c) != 0)
                return zesubst::SetError(37), 0u;
            // Bit 0 of the flags chooses the list: 0x100 asks for names, 0x101 for addresses.
            return zesubst::AnswerText(c, (c.flags & 1) ? serverAddresses : serverNames);
        });
    }

    // Opening gives handle 17 (the next one 18, ...); the system record has
    // the name behind it and the server's address.
    void Servers17()
    {
        zesubst::On("ZeOpenSubSystem", [this](Call &c) {
            // The server is recorded before the handle is computed, so the first open gives 16 + 1
            // = 17.
            opened.push_back(c.server);
            client = c.client;
            return static_cast<std::uint32_t>(16 + opened.size());
        });
        zesubst::On("ZeReleaseSubSystem", [this](Call &c) {
            released.push_back(c.handle);
            return 1u;
        });
        zesubst::On("ZebQuerySystem2", [this](Call &c) -> std::uint32_t {
            if (SubFunction(c) == 0x20)
                return AddressAnswer(c, "addr" + std::to_string(c.handle));
            return SystemAnswer(c, "system" + std::to_string(c.handle), false);
        });
    }

    // A ZebSystem record with its name behind it: as address or offset.
    static std::uint32_t SystemAnswer(Call &c, const std::string &name, bool offsets)
    {
        const std::uint32_t size = 24 + static_cast<std::uint32_t>(name.size()) + 1;
        // A buffer that is too short gets nothing but the size needed, with no error set, so the
        // caller has to compare the result with its own length.
        if (c.length < size)
            return size;
        std::uint8_t *b = static_cast<std::uint8_t *>(c.buffer);
        std::memcpy(b + 24, name.c_str(), name.size() + 1);
        // Flag 0x80000 tells the reader that the slot at offset 4 holds an offset; without it the
        // slot holds an address.
        zesubst::PutU32(c, 0, offsets ? 0x80000u : 0u);
        if (offsets) {
            zesubst::PutU32(c, 4, 24);
        } else {
            const std::uint8_t *at = b + 24;
            // The address points into the caller's own buffer. It is copied bytewise because a
            // pointer of eight bytes at offset 4 may not be aligned.
            std::memcpy(b + 4, &at, sizeof at);
        }
        return size;
    }

    // The address query: copied when it fits, else the size needed, no error.
    static std::uint32_t AddressAnswer(Call &c, const std::string &address)
    {
        const std::uint32_t n = static_cast<std::uint32_t>(address.size());
        // The result tells the two outcomes apart: below the buffer length means copied, above it
        // means too short. An address of 399 characters gives 400 for a buffer of 300, and 399 for
        // one of 400.
        if (c.length > n) {
            std::memcpy(c.buffer, address.c_str(), n + 1);
            return n;
        }
        return n + 1;
    }

    static void Ports(const std::string &list)
    {
        // The list is captured by value because the handler outlives this call and its argument.
        zesubst::On("ZebEnumPorts2", [list](Call &c) { return zesubst::AnswerText(c, list); });
    }

    std::string serverNames, serverAddresses;
    std::vector<std::string> opened;
    std::string client;
    std::vector<std::uint32_t> released;
};

// --- Subsystems ------------------------------------------------------------

TEST_F(Substitute, LocalSubsystemAsksNothing)
{
    dkn::SubSystem local;
    local.QuerySystem();
    local.Close();
    EXPECT_TRUE(zesubst::Log().empty());
    EXPECT_FALSE(local.IsOpen());
    EXPECT_EQ(local.GetHandle(), 1u);
}

TEST_F(Substitute, OldDriverOpensByNameAndReadsNoAddresses)
{
    // Version 2.40 lies just below the limit for addresses, and 2.41 in the next test just above
    // it.
    DriverVersion(2, 40);
    Servers("ALPHA|BETA", "10.0.0.1|10.0.0.2");
    Servers17();
    dkn::ServerList list;
    EXPECT_EQ(list.GetDriverVersion(), 0x0228u);
    dkn::SubSystem s;
    s.OpenServer(list, 1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "BETA");
    EXPECT_EQ(list.GetAddress(0), nullptr);
    // Only the names are read: one call for the size, then one with 11 bytes, the 10 characters of
    // ALPHA|BETA and the terminator. No call with 0x101 is made, so GetAddress has nothing to
    // give.
    EXPECT_EQ(zesubst::Calls("ZebEnumServers2"),
        (std::vector<std::string> {"ZebEnumServers2 0 0x100 0", "ZebEnumServers2 0 0x100 11"}));
}

TEST_F(Substitute, CurrentDriverOpensByAddressAfterFiveListCalls)
{
    DriverVersion(2, 41);
    Servers("ALPHA|BETA", "10.0.0.1|10.0.0.2");
    Servers17();
    dkn::ServerList list;
    dkn::SubSystem s;
    s.OpenServer(list, 0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "10.0.0.1");
    EXPECT_EQ(s.GetHandle(), 17u);
    EXPECT_EQ(s.GetSystemName(), "system17");
    EXPECT_EQ(s.GetServerAddress(), "addr17");
    // Names and addresses come from separate calls and must match index by index. So each list is
    // asked for its size and then its text, 11 and 18 bytes here, and the names are read once more
    // to check that they have not changed meanwhile.
    EXPECT_EQ(zesubst::Calls("ZebEnumServers2"),
        (std::vector<std::string> {"ZebEnumServers2 0 0x100 0", "ZebEnumServers2 0 0x100 11",
            "ZebEnumServers2 0 0x101 0", "ZebEnumServers2 0 0x101 18",
            "ZebEnumServers2 0 0x100 11"}));
    EXPECT_EQ(zesubst::Calls("ZebQuerySystem2"),
        (std::vector<std::string> {"ZebQuerySystem2 17 0x100 280", "ZebQuerySystem2 17 0x20 280"}));
    // The client is the running program, without its folder.
    EXPECT_EQ(client, "devicemodel_substitute");
    EXPECT_EQ(s.GetClientName(), "devicemodel_substitute");
}

TEST_F(Substitute, DriverVersionFallsBackToTheVersionWord)
{
    // ZebQueryInfo2 has no handler in this test, so the list turns to ZebGetVersion3 and takes its
    // word as the version.
    zesubst::On("ZebGetVersion3", [](Call &) { return 0x0228u; });
    dkn::ServerList list;
    EXPECT_EQ(list.GetDriverVersion(), 0x0228u);
    EXPECT_EQ(list.GetDriverVersion(), 0x0228u); // read once
    EXPECT_EQ(zesubst::Calls("ZebQueryInfo2").size(), 1u);
    EXPECT_EQ(zesubst::Calls("ZebQueryInfo2")[0], "ZebQueryInfo2 0 0x11 16");
}

TEST_F(Substitute, NoDriverIsAFoundationException)
{
    zesubst::On("ZebGetVersion3", [](Call &) { return 0u; });
    dkn::ServerList list;
    // The failure is not kept as a known version, so the second round asks the driver again and
    // throws again.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(CaughtFoundation([&] { list.GetDriverVersion(); }).number, 1228);
    EXPECT_EQ(zesubst::Calls("ZebQueryInfo2").size(), 2u); // not marked known
}

TEST_F(Substitute, ServerListStartsOverWhenAListGrows)
{
    DriverVersion(6, 40);
    Servers("A|B", "1|2");
    int calls = 0;
    // The first call sizes A|B at 4 bytes; at the second the names need 6 and no longer fit, so
    // that round ends after two calls. The next round takes the full five: 2 + 5.
    zesubst::On("ZebEnumServers2", [&](Call &c) {
        if (++calls == 2)
            serverNames = "A|B|C"; // grows before the names are copied
        if (calls == 4)
            serverAddresses = "1|2|3";
        return zesubst::AnswerText(c, (c.flags & 1) ? serverAddresses : serverNames);
    });
    dkn::ServerList list;
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_STREQ(list.GetName(2), "C");
    EXPECT_STREQ(list.GetAddress(2), "3");
    EXPECT_EQ(calls, 2 + 5);
}

TEST_F(Substitute, ServerListStartsOverWhenTheNamesShrinkMeanwhile)
{
    DriverVersion(6, 40);
    Servers("ALPHA|BETA", "1|2");
    int calls = 0;
    // The first round reads both lists and fails only at its fifth call, where the names need 4
    // bytes instead of 11. Everything is then read anew, which makes 10 calls. Both rounds see two
    // servers, so only the name A proves that the stale lists were dropped.
    zesubst::On("ZebEnumServers2", [&](Call &c) {
        if (++calls == 5)
            serverNames = "A|B"; // the check read sees another size
        if (calls == 6)
            serverAddresses = "1|2";
        return zesubst::AnswerText(c, (c.flags & 1) ? serverAddresses : serverNames);
    });
    dkn::ServerList list;
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_STREQ(list.GetName(0), "A");
    EXPECT_EQ(calls, 10);
}

TEST_F(Substitute, ServerListThatKeepsChangingGivesUp)
{
    DriverVersion(6, 40);
    Servers("A", "1");
    // The names grow at each call, so the text never fits the size just asked for. Each round ends
    // after two calls, and after kMaxRounds rounds the list reports error 5.
    zesubst::On("ZebEnumServers2", [&](Call &c) {
        serverNames += "|A";
        return zesubst::AnswerText(c, (c.flags & 1) ? serverAddresses : serverNames);
    });
    dkn::ServerList list;
    dkn::Exception e = Caught([&] { list.GetCount(); });
    EXPECT_EQ(e.number, 1202);
    EXPECT_EQ(e.GetErrorCode(), 5);
    EXPECT_EQ(zesubst::Calls("ZebEnumServers2").size(), 2u * dkn::ServerList::kMaxRounds);
}

TEST_F(Substitute, ServerListEntries)
{
    DriverVersion(6, 40);
    Servers("", "");
    dkn::ServerList list;
    EXPECT_EQ(list.GetCount(), 0); // a search that finds no server
    EXPECT_EQ(list.GetName(0), nullptr);

    // The list ends at the empty entry, so b at index 2 is never reached. Port names follow
    // another rule and keep their empty entries.
    Servers("a||b", "1||2");
    list.Clear();
    EXPECT_EQ(list.GetCount(), 1); // an empty entry ends the list
    EXPECT_EQ(list.GetName(-1), nullptr);
    EXPECT_EQ(list.GetAddress(-1), nullptr);
    EXPECT_EQ(list.GetName(1), nullptr);
    EXPECT_EQ(list.GetName(2), nullptr);
    EXPECT_EQ(zesubst::Calls("ZebQueryInfo2").size(), 1u); // Clear keeps the version
}

TEST_F(Substitute, ServerListFailures)
{
    DriverVersion(6, 40);
    zesubst::On("ZebEnumServers2", [](Call &) { return zesubst::SetError(102), 0u; });
    dkn::ServerList list;
    dkn::Exception e = Caught([&] { list.GetCount(); });
    EXPECT_EQ(e.number, 1307);
    EXPECT_EQ(e.GetErrorCode(), 102);
}

TEST_F(Substitute, SystemRecordThatNeedsMoreRoomIsAskedAgainAtItsSize)
{
    DriverVersion(6, 40);
    Servers("S", "s");
    Servers17();
    // This length makes the record 24 + 275 + 1 = 300 bytes, which is 20 more than the first
    // buffer of 280.
    const std::string longName(300 - 24 - 1, 'n');
    zesubst::On("ZebQuerySystem2", [&](Call &c) -> std::uint32_t {
        if (SubFunction(c) == 0x20)
            return AddressAnswer(c, std::string(399, 'a'));
        return SystemAnswer(c, longName, false);
    });
    dkn::ServerList list;
    dkn::SubSystem s;
    s.OpenServer(list, 0);
    EXPECT_EQ(s.GetSystemName(), longName);
    EXPECT_EQ(s.GetServerAddress(), std::string(399, 'a'));
    // The buffer that grew to 300 for the record is used again for the address. That needs 400
    // bytes, so it is asked for a second time, now with 0x100 added to the flags.
    EXPECT_EQ(zesubst::Calls("ZebQuerySystem2"),
        (std::vector<std::string> {"ZebQuerySystem2 17 0x100 280", "ZebQuerySystem2 17 0x100 300",
            "ZebQuerySystem2 17 0x20 300", "ZebQuerySystem2 17 0x120 400"}));
}

TEST_F(Substitute, SystemNameIsTakenOnlyFromInsideTheAnswer)
{
    DriverVersion(6, 40);
    Servers("S", "s");
    Servers17();
    // The text is real, readable memory, so a reader that follows the address shows up as a wrong
    // name and not as a crash.
    static const char outside[] = "somewhere else";
    struct Case {
        int kind; // 0 offset, 1 address outside, 2 offset beyond, 3 null slot
        const char *name;
    } cases[] = {{0, "by offset"}, {1, ""}, {2, ""}, {3, ""}};
    for (const Case &k : cases) {
        zesubst::On("ZebQuerySystem2", [&](Call &c) -> std::uint32_t {
            if (SubFunction(c) == 0x20)
                return zesubst::SetError(4), 0u;
            // Each case starts from a sound record with an offset, and kinds 1 to 3 then spoil the
            // flag or the slot. The record is only 34 bytes long, so offset 5000 lies far beyond
            // it. A bad slot costs the name but does not make the open fail.
            std::uint32_t r = SystemAnswer(c, "by offset", true);
            if (k.kind == 1) {
                zesubst::PutU32(c, 0, 0);
                const char *at = outside;
                zesubst::Put(c, 4, &at, sizeof at);
            } else if (k.kind == 2) {
                zesubst::PutU32(c, 4, 5000);
            } else if (k.kind == 3) {
                zesubst::PutU32(c, 0, 0);
                const char *at = nullptr;
                zesubst::Put(c, 4, &at, sizeof at);
            }
            return r;
        });
        dkn::ServerList list;
        dkn::SubSystem s;
        s.OpenServer(list, 0);
        EXPECT_EQ(s.GetSystemName(), k.name) << k.kind;
        EXPECT_TRUE(s.GetServerAddress().empty());
    }
}

TEST_F(Substitute, AddressQueryErrors)
{
    DriverVersion(6, 40);
    Servers("S", "s");
    Servers17();
    // Codes 0, 4 and 11 count as a server without an address; other codes fail the open. Error 96
    // gets the general number 1202 here, while from ZeOpenSubSystem it becomes 1305.
    for (int error : {0, 4, 11, 1, 96}) {
        zesubst::On("ZebQuerySystem2", [&](Call &c) -> std::uint32_t {
            if (SubFunction(c) == 0x20)
                return zesubst::SetError(error), 0u;
            return SystemAnswer(c, "sys", false);
        });
        dkn::ServerList list;
        dkn::SubSystem s;
        if (error == 0 || error == 4 || error == 11) {
            EXPECT_NO_THROW(s.OpenServer(list, 0)) << error;
            EXPECT_EQ(s.GetSystemName(), "sys");
            EXPECT_TRUE(s.GetServerAddress().empty());
        } else {
            dkn::Exception e = Caught([&] { s.OpenServer(list, 0); });
            EXPECT_EQ(e.number, 1202) << error;
            EXPECT_EQ(e.argument1, std::to_string(error));
        }
    }
}

TEST_F(Substitute, SystemQueryFailure)
{
    DriverVersion(6, 40);
    Servers("S", "s");
    Servers17();
    zesubst::On("ZebQuerySystem2", [](Call &) { return zesubst::SetError(103), 0u; });
    dkn::ServerList list;
    dkn::SubSystem s;
    dkn::Exception e = Caught([&] { s.OpenServer(list, 0); });
    EXPECT_EQ(e.number, 1310);
    EXPECT_EQ(e.GetErrorCode(), 103);
}

TEST_F(Substitute, FailedOpenLeavesTheSubsystemClosedWithHandleZero)
{
    DriverVersion(6, 40);
    // Name and address differ so that the argument shows which one is reported: it is the address,
    // as this driver is opened by address.
    Servers("S", "srv");
    struct Case {
        int error, number;
        const char *argument;
        int code;
    } cases[] = {{9, 1305, "srv", 9}, {11, 1305, "srv", 11}, {96, 1305, "srv", 96},
        {105, 1306, "srv", 105}, {40, 1202, "40", 40}};
    for (const Case &k : cases) {
        zesubst::On("ZeOpenSubSystem", [&](Call &) { return zesubst::SetError(k.error), 0u; });
        dkn::ServerList list;
        dkn::SubSystem s;
        dkn::Exception e = Caught([&] { s.OpenServer(list, 0); });
        EXPECT_EQ(e.number, k.number) << k.error;
        EXPECT_EQ(e.argument1, k.argument) << k.error;
        EXPECT_EQ(e.GetErrorCode(), k.code) << k.error;
        // Handle 0 is neither a server's nor the local 1, so a failed open does not fall back to
        // the local subsystem.
        EXPECT_EQ(s.GetHandle(), 0u);
        EXPECT_FALSE(s.IsOpen());
    }
}

TEST_F(Substitute, IndexBeyondTheListOpensTheLocalSubsystem)
{
    DriverVersion(6, 40);
    Servers("S", "s");
    Servers17();
    dkn::ServerList list;
    dkn::SubSystem s;
    s.OpenServer(list, 0);
    // The server held so far is released before the switch, and handle 1 is never released. Unlike
    // a fresh subsystem, which also has handle 1, this one counts as open.
    s.OpenServer(list, 3);
    EXPECT_EQ(s.GetHandle(), 1u);
    EXPECT_TRUE(s.IsOpen());
    EXPECT_TRUE(s.GetSystemName().empty());
    EXPECT_EQ(released, (std::vector<std::uint32_t> {17}));
}

TEST_F(Substitute, CloseReleasesTheServerAndKeepsTheHandle)
{
    DriverVersion(6, 40);
    Servers("S", "s");
    Servers17();
    Ports("P1|P2");
    dkn::ServerList list;
    dkn::SubSystem s;
    s.OpenServer(list, 0);
    EXPECT_EQ(s.GetPortCount(), 2);
    s.Close();
    EXPECT_EQ(released, (std::vector<std::uint32_t> {17}));
    EXPECT_EQ(s.GetHandle(), 17u);
    EXPECT_FALSE(s.IsOpen());
    EXPECT_TRUE(s.GetSystemName().empty());
    EXPECT_TRUE(s.GetServerAddress().empty());
    EXPECT_EQ(s.GetPortCount(), 2); // read anew, not appended
    // Each read of the port names takes two calls, one for the size and one for the text. Four
    // calls show that Close dropped the names.
    EXPECT_EQ(zesubst::Calls("ZebEnumPorts2").size(), 4u);
}

TEST_F(Substitute, FailedReleaseThrowsButCloses)
{
    DriverVersion(6, 40);
    Servers("S", "s");
    Servers17();
    zesubst::On("ZeReleaseSubSystem", [](Call &) { return zesubst::SetError(1), 0u; });
    dkn::ServerList list;
    auto s = std::make_unique<dkn::ExtendedSubSystem>();
    s->OpenServer(list, 0);
    // The subsystem is marked closed although the release fails, so the object can be opened again
    // afterwards.
    dkn::Exception e = Caught([&] { s->Close(); });
    EXPECT_EQ(e.GetErrorCode(), 1);
    EXPECT_FALSE(s->IsOpen());
    s->OpenServer(list, 0);
    EXPECT_NO_THROW(s.reset()); // the destructor swallows it
}

TEST_F(Substitute, ReopenedSubsystemDropsItsOldPorts)
{
    DriverVersion(6, 40);
    Servers("S|T", "s|t");
    Servers17();
    zesubst::On("ZebEnumPorts2",
        [](Call &c) { return zesubst::AnswerText(c, c.handle == 17 ? "P1|P2" : "Q1"); });
    zesubst::On("ZebQueryPort2", [](Call &c) -> std::uint32_t {
        // The port number is derived from the subsystem handle: 0x100 + 17 gives 0x111 and 0x100 +
        // 18 gives 0x112. A port left over from the first server would show the old number.
        zesubst::PutU32(c, 4, 0x100 + static_cast<std::uint32_t>(c.handle));
        return 40;
    });
    dkn::ServerList list;
    dkn::ExtendedSubSystem s;
    s.OpenServer(list, 0);
    ASSERT_NE(s.GetFirstPort(), nullptr);
    EXPECT_NE(s.GetFirstPort()->GetNext(), nullptr);
    EXPECT_EQ(s.GetFirstPort()->GetHandle(), 0x111u);
    s.OpenServer(list, 1);
    ASSERT_NE(s.GetFirstPort(), nullptr);
    EXPECT_STREQ(s.GetFirstPort()->GetName(), "Q1");
    EXPECT_EQ(s.GetFirstPort()->GetNext(), nullptr);
    EXPECT_EQ(s.GetFirstPort()->GetHandle(), 0x112u);
    EXPECT_EQ(s.GetPortCount(), 1);
}

TEST_F(Substitute, PortNamesSplitAtEveryBar)
{
    // Two bars in a row give an empty name that is kept, but the bar at the end adds none. The
    // text has 5 characters, so the second call asks for 6 bytes.
    Ports("a||b|");
    dkn::SubSystem s;
    EXPECT_EQ(s.EnumPorts(), (std::vector<dkn::String> {"a", "", "b"}));
    EXPECT_EQ(zesubst::Calls("ZebEnumPorts2"),
        (std::vector<std::string> {"ZebEnumPorts2 1 0x100 0", "ZebEnumPorts2 1 0x100 6"}));
    s.EnumPorts();
    EXPECT_EQ(zesubst::Calls("ZebEnumPorts2").size(), 2u); // once
}

TEST_F(Substitute, PortListFailures)
{
    zesubst::On("ZebEnumPorts2", [](Call &) { return zesubst::SetError(3), 0u; });
    dkn::SubSystem s;
    EXPECT_EQ(Caught([&] { s.EnumPorts(); }).number, 1202);
    // The list grew between the two calls.
    int calls = 0;
    // The first call reports 2 bytes for a, the second needs 4 for abc. Unlike the server list,
    // the port list does not start over but throws error 5. The earlier failure was not kept, so
    // the same subsystem asks again.
    zesubst::On("ZebEnumPorts2",
        [&](Call &c) { return zesubst::AnswerText(c, ++calls == 1 ? "a" : "abc"); });
    EXPECT_EQ(Caught([&] { s.EnumPorts(); }).GetErrorCode(), 5);
}

TEST_F(Substitute, SubsystemMapping)
{
    struct Case {
        int code, number;
        const char *argument;
        int errorCode;
    } cases[] = {{40, 1202, "40", 40}, {99, 1308, "s", 99}, {102, 1307, "s", 102},
        {103, 1310, "s", 103}, {105, 1306, "s", 105}, {0, 1202, "0", 0}, {1305, 1305, "s", 96},
        {-1, 1202, "96", 96}};
    for (const Case &k : cases) {
        // The last two cases depend on this last error. Code -1 stands for it and maps 96 as
        // usual; 1305 is already a message number, so it is kept and 96 becomes the error code.
        zesubst::SetError(96);
        dkn::SubSystem s;
        dkn::Exception e = Caught([&] { s.ThrowError(k.code, "s"); });
        EXPECT_EQ(e.number, k.number) << k.code;
        EXPECT_EQ(e.argument1, k.argument) << k.code;
        EXPECT_TRUE(e.argument2.empty());
        EXPECT_EQ(e.GetErrorCode(), k.errorCode) << k.code;
        dkn::ServerList list;
        EXPECT_EQ(Caught([&] { list.ThrowError(k.code, "s"); }).number, k.number);
    }
}

// --- Ports -----------------------------------------------------------------

// A key list of count keys, answered like the facade (error 5 when short).
std::uint32_t KeyList(Call &c, std::uint32_t count)
{
    // The list has 8 bytes of header and 8 for each key: 80 keys take 648 bytes and 81 take 656.
    const std::uint32_t size = 8 + 8 * count;
    if (c.length >= 8) {
        zesubst::PutU32(c, 0, 0);
        zesubst::PutU16(c, 4, static_cast<std::uint16_t>(count));
        // Key i ends at byte 16 + 8 * i, so only whole keys are written. In 648 bytes a list of 81
        // holds keys 0 to 79, while the count still says 81.
        for (std::uint32_t i = 0; i < count && 16 + 8 * i <= c.length; ++i) {
            zesubst::PutU32(c, 8 + 8 * i, 1000 + i);
            zesubst::PutU16(c, 12 + 8 * i, 1);
        }
    }
    zesubst::SetError(c.length < size ? 5 : 0);
    return size;
}

TEST_F(Substitute, EightyKeysCostOneCall)
{
    zesubst::On("ZebListPort2", [](Call &c) { return KeyList(c, 80); });
    dkn::Port p;
    p.SetHandle(0x201);
    EXPECT_EQ(p.GetBoxCount(), 80);
    // The argument true forces a new read even though the list is already known, hence the second
    // call.
    p.ReadBoxList(true);
    EXPECT_EQ(p.GetBoxHeader(79)->serial, 1079u);
    EXPECT_EQ(zesubst::Calls("ZebListPort2"),
        (std::vector<std::string> {"ZebListPort2 1 0x108 648", "ZebListPort2 1 0x108 648"}));
}

TEST_F(Substitute, LongKeyListIsReadAgainAtItsExactSize)
{
    zesubst::On("ZebListPort2", [](Call &c) { return KeyList(c, 81); });
    dkn::Port p;
    p.SetHandle(0x201);
    EXPECT_EQ(p.GetBoxCount(), 81);
    ASSERT_NE(p.GetBoxHeader(80), nullptr);
    EXPECT_EQ(p.GetBoxHeader(80)->serial, 1080u);
    EXPECT_EQ(zesubst::Calls("ZebListPort2"),
        (std::vector<std::string> {"ZebListPort2 1 0x108 648", "ZebListPort2 1 0x108 656"}));
}

TEST_F(Substitute, KeyListThatGrowsBetweenTheReadsIsReadAgain)
{
    // 81 keys, then one more by the time of the exact read.
    const std::uint32_t counts[] = {81, 82, 82};
    // The array covers exactly three calls; a port that read more often would run past its end.
    int call = 0;
    zesubst::On("ZebListPort2", [&](Call &c) { return KeyList(c, counts[call++]); });
    dkn::Port p;
    p.SetName("USB1");
    EXPECT_EQ(p.GetBoxCount(), 82);
    EXPECT_NE(p.GetBoxHeader(81), nullptr);
    EXPECT_EQ(p.GetBoxHeader(82), nullptr);
    // The port is known by name only, so the flags are 0x100; with a number set they are 0x108.
    // The buffer follows each answer: 648, then 656, then 664 bytes for 82 keys.
    EXPECT_EQ(zesubst::Calls("ZebListPort2"),
        (std::vector<std::string> {
            "ZebListPort2 1 0x100 648", "ZebListPort2 1 0x100 656", "ZebListPort2 1 0x100 664"}));
}

TEST_F(Substitute, KeyListThatNeverFitsGivesUp)
{
    std::uint32_t count = 81;
    // The list gains two keys before each answer, so the size learnt from one read is too small
    // for the next.
    zesubst::On("ZebListPort2", [&](Call &c) { return KeyList(c, count += 2); });
    dkn::Port p;
    p.SetHandle(0x201);
    dkn::Exception e = Caught([&] { p.ReadBoxList(false); });
    EXPECT_EQ(e.GetErrorCode(), 5);
    EXPECT_EQ(e.location, "port (none)");
    EXPECT_LE(zesubst::Calls("ZebListPort2").size(), 12u);
}

TEST_F(Substitute, KeyListFailures)
{
    zesubst::On("ZebListPort2", [](Call &) { return zesubst::SetError(3), 0u; });
    zesubst::On("ZebQueryPort2", [](Call &) { return zesubst::SetError(3), 0u; });
    dkn::Port p;
    p.SetHandle(0x999);
    dkn::Exception e = Caught([&] { p.GetBoxCount(); });
    EXPECT_EQ(e.number, 1200);
    EXPECT_EQ(e.GetErrorCode(), 3);
    // No list and no error: no keys.
    zesubst::On("ZebListPort2", [](Call &) { return zesubst::SetError(0), 0u; });
    // The failed read left no result behind, so the same port asks again and now takes the answer
    // 0 as an empty list.
    EXPECT_EQ(p.GetBoxCount(), 0);
    EXPECT_EQ(p.GetBoxHeader(0), nullptr);
}

TEST_F(Substitute, AnswerShorterThanItsCountReadsNoFurther)
{
    zesubst::On("ZebListPort2", [](Call &c) {
        zesubst::PutU16(c, 4, 50); // claims 50 keys, holds one
        zesubst::PutU32(c, 8, 7);
        // 16 bytes hold the header and a single key. The count is passed on as claimed, but key
        // headers are limited by the size of the answer.
        return 16u;
    });
    dkn::Port p;
    p.SetHandle(1);
    EXPECT_EQ(p.GetBoxCount(), 50);
    EXPECT_NE(p.GetBoxHeader(0), nullptr);
    EXPECT_EQ(p.GetBoxHeader(1), nullptr);
    dkn::Box box;
    box.Attach(&p, 10);
    // Key 10 is within the claimed count but has no header, so GetData fails with error 7 before
    // the driver is asked.
    EXPECT_EQ(Caught([&] { box.GetData(); }).GetErrorCode(), 7);
    EXPECT_TRUE(zesubst::Calls("ZebListBox2").empty());
}

TEST_F(Substitute, FlagWordsOfThePortCalls)
{
    zesubst::On("ZebQueryPort2", [](Call &c) -> std::uint32_t {
        if (SubFunction(c) == 0x10) {
            zesubst::PutU32(c, 4, 0x0305);
            return 20;
        }
        if (SubFunction(c) == 0x20)
            return zesubst::AnswerText(c, "A1") + 1;
        return 16;
    });
    zesubst::On("ZebListPort2", [](Call &c) { return KeyList(c, 1); });
    zesubst::On("ZebListBox2", [](Call &c) { return c.length; });
    dkn::Port p;
    p.SetName("X");
    ZebPort info;
    EXPECT_TRUE(p.QueryPortInfo(info));
    EXPECT_STREQ(p.GetCapabilityText(), "+  A1-  C2-  C3-  C4");
    EXPECT_EQ(p.GetHandle(), 0x0305u);
    EXPECT_TRUE(p.QueryPortInfo(info));
    // The number has to be set again before it is used in a call. The capability text is forgotten
    // too, so asking for it makes a fifth call, this time with 0x128.
    p.Reset(); // keeps the number, forgets that it is known
    p.SetHandle(0x0305);
    EXPECT_NE(std::string(p.GetCapabilityText()), "");
    ZebBoxData data;
    ZebBoxConfig config;
    dkn::ExtInfo ext {};
    EXPECT_TRUE(p.ReadBoxData(0, data));
    EXPECT_TRUE(p.ReadBoxConfig(0, config));
    EXPECT_TRUE(p.ReadExtInfo(0, ext));
    // Bit 0x08 appears once the port number is known; until then the calls go by name.
    EXPECT_EQ(zesubst::Calls("ZebQueryPort2"),
        (std::vector<std::string> {"ZebQueryPort2 1 0x100 16", "ZebQueryPort2 1 0x120 40",
            "ZebQueryPort2 1 0x110 16", "ZebQueryPort2 1 0x108 16", "ZebQueryPort2 1 0x128 40"}));
    EXPECT_EQ(zesubst::Calls("ZebListBox2"),
        (std::vector<std::string> {
            "ZebListBox2 1 0x108 208", "ZebListBox2 1 0x118 20", "ZebListBox2 1 0x128 44"}));
}

TEST_F(Substitute, ZeroedPortRecordIsLocalUnitZero)
{
    // The handler leaves the buffer untouched, so the description is built from a record that is
    // still all zero.
    zesubst::On("ZebQueryPort2", [](Call &) { return 16u; }); // writes nothing
    dkn::Port p;
    p.SetHandle(0x201);
    p.RefreshDescription();
    EXPECT_TRUE(p.GetAddressText().empty());
    EXPECT_EQ(p.GetDescription(), "Local[0]");
    EXPECT_TRUE(p.GetFlags() & dkn::Port::DescriptionBuilt);
}

TEST_F(Substitute, NameOfThirtyTwoCharactersOrMoreIsNone)
{
    for (std::size_t length : {31u, 32u}) {
        const std::string name(length, 'n');
        zesubst::On("ZebQueryPort2", [&](Call &c) -> std::uint32_t {
            // The header of 16 bytes, 31 characters and the terminator fill the 48 bytes asked
            // for. With 32 characters the record needs 49, and the port settles for (none) without
            // a larger buffer.
            const std::uint32_t size = 16 + static_cast<std::uint32_t>(length) + 1;
            if (c.length < size)
                return zesubst::SetError(5), size;
            zesubst::Put(c, 16, name.c_str(), length + 1);
            return size;
        });
        dkn::Port p;
        p.SetHandle(0x201);
        EXPECT_EQ(std::string(p.GetName()), length < 32 ? name : "(none)");
        EXPECT_EQ(zesubst::Calls("ZebQueryPort2").back(), "ZebQueryPort2 1 0x118 48");
    }
}

TEST_F(Substitute, NumberIsTakenFromTheSizeAnswer)
{
    zesubst::On("ZebQueryPort2", [](Call &c) {
        // The number is already in the record although the call reports error 5 and 22 bytes for a
        // buffer of 16. The port takes it and does not ask again for the rest.
        zesubst::PutU32(c, 4, 0x0207);
        zesubst::SetError(5);
        return 22u;
    });
    dkn::Port p;
    p.SetName("USB");
    EXPECT_EQ(p.GetHandle(), 0x0207u);
}

TEST_F(Substitute, CapabilityTextFailure)
{
    zesubst::On("ZebQueryPort2", [](Call &) { return zesubst::SetError(40), 0u; });
    dkn::Port p;
    dkn::Exception e = Caught([&] { p.GetCapabilityText(); });
    EXPECT_EQ(e.number, 1202);
    EXPECT_EQ(e.argument1, "40");
    EXPECT_TRUE(e.location.empty()); // neither name nor number known
}

TEST_F(Substitute, ServerPortsUseTheServerHandle)
{
    DriverVersion(6, 40);
    Servers("S", "s");
    Servers17();
    Ports("P");
    zesubst::On("ZebQueryPort2", [](Call &c) {
        zesubst::PutU32(c, 4, 9);
        return 20u;
    });
    dkn::ServerList list;
    dkn::ExtendedSubSystem s;
    s.OpenServer(list, 0);
    // Asking for the first port reads the names and then queries the port's number. Both calls
    // must carry handle 17; with the local handle 1 they would describe ports of this machine.
    s.GetFirstPort();
    EXPECT_EQ(
        zesubst::Calls("ZebQueryPort2"), (std::vector<std::string> {"ZebQueryPort2 17 0x110 16"}));
    EXPECT_EQ(zesubst::Calls("ZebEnumPorts2")[0], "ZebEnumPorts2 17 0x100 0");
}

} // namespace
