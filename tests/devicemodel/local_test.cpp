// The local subsystem of the test desk: ports, key lists, keys and the
// exceptions their failures become.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include <dkn>

#include "device_test.h"

namespace {

// The member is built before SetUp names the world file, so its constructor cannot count on
// desk.ini; the lookups in the test bodies come after it.
class Local : public ::testing::Test {
protected:
    void SetUp() override { UseWorld("desk.ini"); }

    // The port of the local chain with the given name.
    dkn::ExtendedPort *PortNamed(const char *name)
    {
        // Compares the exact spelling. Many callers use the result without a check, so the names
        // they pass must exist in the world.
        for (dkn::ExtendedPort *p = local.GetFirstPort(); p; p = p->GetNext())
            if (std::string(p->GetName()) == name)
                return p;
        ADD_FAILURE() << "no port " << name;
        return nullptr;
    }

    dkn::ExtendedSubSystem local;
};

TEST_F(Local, StartsAsTheOpenLocalSubsystemWithoutNames)
{
    EXPECT_EQ(local.GetHandle(), 1u);
    EXPECT_TRUE(local.IsOpen());
    EXPECT_TRUE(local.GetSystemName().empty());
    EXPECT_TRUE(local.GetServerAddress().empty());
    // -1 and the null list stand for having no server.
    EXPECT_EQ(local.GetServerIndex(), -1);
    EXPECT_EQ(local.GetServerList(), nullptr);
}

TEST_F(Local, ListsThePortsInOrderAndChainsThemWithTheirNumbers)
{
    ASSERT_EQ(local.GetPortCount(), 4);
    EXPECT_EQ(local.GetPortName(0), "LPT1");
    EXPECT_EQ(local.GetPortName(3), "COM1");
    // An index outside 0 to 3 gives an empty name and no exception.
    EXPECT_EQ(local.GetPortName(-1), "");
    EXPECT_EQ(local.GetPortName(4), "");

    const char *names[] = {"LPT1", "USB1", "PCI1", "COM1"};
    const std::uint32_t numbers[] = {0x0101, 0x0201, 0x0301, 0x0401};
    int i = 0;
    for (dkn::ExtendedPort *p = local.GetFirstPort(); p; p = p->GetNext(), ++i) {
        // Must stop the test before names[i] and numbers[i] are read past their end, should the
        // chain be longer than four or run in a circle. A chain that is too short is caught by the
        // count after the loop.
        ASSERT_LT(i, 4);
        EXPECT_STREQ(p->GetName(), names[i]);
        EXPECT_EQ(p->GetHandle(), numbers[i]);
        EXPECT_EQ(p->GetSubSystem(), &local);
        EXPECT_TRUE(p->GetFlags() & dkn::Port::NumberKnown);
    }
    EXPECT_EQ(i, 4);
    // A second call must return the same object, since pointers into the chain are kept and
    // compared across calls.
    EXPECT_EQ(local.GetFirstPort(), local.GetFirstPort());
}

TEST_F(Local, BuildsAddressAndDescriptionTexts)
{
    struct Case {
        const char *port, *address, *description;
    } cases[] = {
        {"LPT1", "0x0378", "ISA[0]"}, {"USB1", "0x12345", "PCI[2]"}, // five digits stay five
        {"PCI1", "", "#9[0]"},                                       // address 0 gives no text
        {"COM1", "", ""}, // bus type 255 gives no description
    };
    for (const Case &c : cases) {
        dkn::Port *p = PortNamed(c.port);
        ASSERT_NE(p, nullptr);
        p->RefreshDescription();
        EXPECT_EQ(p->GetAddressText(), c.address) << c.port;
        EXPECT_EQ(p->GetDescription(), c.description) << c.port;
        // The flag records that the lookup worked, not that there is text: COM1 has it set with
        // both texts empty.
        EXPECT_TRUE(p->GetFlags() & dkn::Port::DescriptionBuilt);
    }
}

TEST_F(Local, UnknownPortGetsNoTextsAndTriesAgain)
{
    dkn::Port p;
    p.SetHandle(0x0999);
    p.RefreshDescription();
    EXPECT_TRUE(p.GetAddressText().empty());
    EXPECT_TRUE(p.GetDescription().empty());
    // With the flag clear, a later refresh asks the runtime again instead of keeping the empty
    // texts.
    EXPECT_FALSE(p.GetFlags() & dkn::Port::DescriptionBuilt);
}

TEST_F(Local, CapabilityTextFillsGroupsFromTheItems)
{
    // The text is four groups of five characters, a sign and four places, with short items padded
    // on the left: here +23A1, then + and B2, - and C3, - and C4.
    EXPECT_STREQ(PortNamed("LPT1")->GetCapabilityText(), "+23A1+  B2-  C3-  C4");
    EXPECT_STREQ(PortNamed("USB1")->GetCapabilityText(), "+  U1-  C2-  C3-  C4");
    // Empty item, short pieces, and a fifth item that is ignored.
    EXPECT_STREQ(PortNamed("PCI1")->GetCapabilityText(), "-  C1+9 ,9+1 XY+  Z,");
}

TEST_F(Local, CapabilityTextFailureCarriesThePortLocation)
{
    dkn::Port *com = PortNamed("COM1");
    // The port is looked up beforehand, so the lambda holds just the call that should throw.
    dkn::Exception e = Caught([&] { com->GetCapabilityText(); });
    EXPECT_EQ(e.number, 1200);
    EXPECT_EQ(e.GetErrorCode(), 3);
    EXPECT_EQ(e.location, "port COM1");
    EXPECT_NE(std::string(e.what()).find("port not available for Selvane"), std::string::npos);
}

TEST_F(Local, PortByNumberOrByName)
{
    dkn::Port byNumber;
    byNumber.SetHandle(0x0201);
    EXPECT_STREQ(byNumber.GetName(), "USB1");
    EXPECT_EQ(byNumber.GetBoxCount(), 4);

    dkn::Port byName;
    // The lower-case name finds LPT1, so the lookup by name ignores case, unlike PortNamed.
    byName.SetName("lpt1");
    EXPECT_EQ(byName.GetHandle(), 0x0101u);
    EXPECT_EQ(byName.GetBoxCount(), 4);
}

TEST_F(Local, FailedLookupsFallBack)
{
    dkn::Port unknown;
    unknown.SetHandle(0x0999);
    EXPECT_STREQ(unknown.GetName(), "(none)");
    // The two failures are kept differently: "(none)" counts as a known name, while a number that
    // was not found leaves its flag clear, so that it can be looked up again.
    EXPECT_TRUE(unknown.GetFlags() & dkn::Port::NameKnown);

    dkn::Port nameless;
    nameless.SetName("NOPE");
    EXPECT_EQ(nameless.GetHandle(), dkn::Port::kUnknownNumber);
    EXPECT_FALSE(nameless.GetFlags() & dkn::Port::NumberKnown);
    nameless.SetName("COM1"); // retried, now found
    EXPECT_EQ(nameless.GetHandle(), 0x0401u);
}

TEST_F(Local, ResetKeepsTheNumberAndForgetsTheName)
{
    dkn::Port p;
    p.SetHandle(0x0101);
    EXPECT_STREQ(p.GetName(), "LPT1");
    EXPECT_EQ(p.GetBoxCount(), 4);
    p.Reset();
    EXPECT_EQ(p.GetFlags(), 0u);
    // Without a subsystem the port falls back to handle 1, that of the local one.
    p.SetSubSystem(nullptr);
    EXPECT_EQ(p.GetSubSystemHandle(), 1u);
    p.SetName("USB1");
    // The number from before the reset, 0x0101, must give way to the one looked up for the new
    // name.
    EXPECT_EQ(p.GetHandle(), 0x0201u);
}

TEST_F(Local, KeyListsAndIdentities)
{
    dkn::Port *lpt = PortNamed("LPT1");
    ASSERT_EQ(lpt->GetBoxCount(), 4);
    ASSERT_NE(lpt->GetBoxHeader(0), nullptr);
    EXPECT_EQ(lpt->GetBoxHeader(0)->serial, 1001u);
    EXPECT_EQ(lpt->GetBoxHeader(3)->prefix, 9u);
    // The valid indexes are 0 to 3; one step outside on either side gives null.
    EXPECT_EQ(lpt->GetBoxHeader(4), nullptr);
    EXPECT_EQ(lpt->GetBoxHeader(-1), nullptr);

    // Serial and prefix must both match: 1003 with prefix 5 is at index 2, and the same serial
    // with prefix 6 is not found.
    ZebSerial id {};
    id.serial = 1003;
    id.prefix = 5;
    id.spare = 77; // not compared
    EXPECT_EQ(lpt->FindBox(id), 2);
    id.prefix = 6;
    EXPECT_EQ(lpt->FindBox(id), -1);

    // A port without keys is no failure.
    EXPECT_EQ(PortNamed("COM1")->GetBoxCount(), 0);
    EXPECT_EQ(PortNamed("COM1")->GetBoxHeader(0), nullptr);

    // Reading again must replace the list; if it appended, the count would be 8.
    lpt->ReadBoxList(true);
    EXPECT_EQ(lpt->GetBoxCount(), 4);
}

TEST_F(Local, EffectiveVersionsAndVersionTexts)
{
    // The version that counts can differ from the number in the text, which shows the raw one.
    // Index 3 of LPT1 shows "3" but counts as 7 because of its prefix, and index 2 shows "4c" but
    // counts as 6 because of its configuration.
    struct Case {
        const char *port;
        int index, version;
        const char *text;
    } cases[] = {
        {"LPT1", 0, 4, "4a"}, // prefix 5
        {"LPT1", 1, 4, "4b"}, // prefix 6
        {"LPT1", 2, 6, "4c"}, // configuration byte 18 set
        {"LPT1", 3, 7, "3"},  // prefix 9, raw 3
        {"USB1", 0, 7, "5a"}, // prefix 8, raw 5
        {"USB1", 1, 2, "2"},  // no configuration
    };
    for (const Case &c : cases) {
        dkn::Box box;
        box.Attach(PortNamed(c.port), c.index);
        EXPECT_EQ(box.GetVersion(), c.version) << c.port << " " << c.index;
        EXPECT_EQ(box.GetVersionText(), c.text) << c.port << " " << c.index;
        // Uses the derived version and not the raw one: the key that shows "3" gets 1, where
        // version 3 would give 10.
        EXPECT_EQ(dkn::Box::GetCapability(dkn::kCapabilityEntrySlots, box.GetVersion()),
            (c.version == 5 || c.version == 7) ? 1 : 10);
    }
}

TEST_F(Local, ReadsDataAndConfiguration)
{
    dkn::Box box;
    box.Attach(PortNamed("LPT1"), 0);
    const ZebBoxData &data = box.GetData();
    EXPECT_EQ(data.version, 4u);
    EXPECT_EQ(data.count, 1u);
    EXPECT_EQ(data.entries[0].value4, 10u);
    EXPECT_EQ(box.GetConfig().word2 & 0xF, 5u);
    EXPECT_EQ(box.GetPort(), PortNamed("LPT1"));
    EXPECT_EQ(box.GetIndex(), 0u);
}

TEST_F(Local, KeyWithoutConfigurationGetsVersionOne)
{
    dkn::Port *usb = PortNamed("USB1");
    ZebBoxConfig config;
    // Filled with a pattern first, so the zeros checked below must have been written by the call
    // and cannot be left over.
    std::memset(&config, 0xAB, sizeof config);
    ASSERT_TRUE(usb->ReadBoxConfig(1, config));
    EXPECT_EQ(config.version, 1u);
    EXPECT_EQ(config.word1, 0u);
    EXPECT_EQ(config.extra18, 0u);

    dkn::Box box;
    box.Attach(usb, 1);
    EXPECT_EQ(box.GetConfig().version, 1u);
}

TEST_F(Local, MissingKeyBecomesKeyNotReadyWithTheBoxLocation)
{
    dkn::Box box;
    // The port's list ends at index 3, so index 2 is listed and the failure comes from reading the
    // key.
    box.Attach(PortNamed("USB1"), 2);
    dkn::Exception e = Caught([&] { box.GetData(); });
    EXPECT_EQ(e.GetErrorCode(), 7);
    EXPECT_EQ(e.number, 1202);
    EXPECT_EQ(e.argument1, "7");
    EXPECT_EQ(e.location, "port USB1, box 3");
    EXPECT_NE(std::string(e.what()).find("communication error with Tokkel (7)"), std::string::npos);
    // The failure left the data unread: the next call reads (and fails) again.
    EXPECT_THROW(box.GetData(), dkn::Exception);
}

TEST_F(Local, PhysicalErrorAndSelectedEntry)
{
    dkn::Box box;
    // Index 3 and entry 1 read "box 4, entry 2" in the location. Code 20 lies in the group that
    // maps to 1201.
    box.Attach(PortNamed("USB1"), 3);
    box.SetSelectedEntry(1);
    dkn::Exception e = Caught([&] { box.GetConfig(); });
    EXPECT_EQ(e.number, 1201);
    EXPECT_EQ(e.argument1, "20");
    EXPECT_EQ(e.GetErrorCode(), 20);
    EXPECT_EQ(e.location, "port USB1, box 4, entry 2");
}

TEST_F(Local, BadVersionThrowsOnTheFirstDataReadOnly)
{
    dkn::Box box;
    box.Attach(PortNamed("PCI1"), 0);
    // Version 9 is beyond the seven columns of the capability table. The record is already stored
    // when the check throws, so the second call returns it without checking again, unlike a failed
    // read, which is repeated.
    vrn::Exception e = CaughtFoundation([&] { box.GetData(); });
    EXPECT_EQ(e.number, 1204);
    EXPECT_TRUE(e.argument1.empty());
    EXPECT_EQ(box.GetData().version, 9u);
}

TEST_F(Local, KeyThatLeftTheListIsNoKeyAtThePort)
{
    dkn::Box box;
    // LPT1 has four keys, so index 9 has no list entry. Attach accepts it, and the error comes
    // with the first access.
    box.Attach(PortNamed("LPT1"), 9);
    // The same box serves the three rounds, so each way in must report the missing key by itself,
    // also after an earlier failure.
    for (int round = 0; round < 3; ++round) {
        dkn::Exception e = Caught([&] {
            switch (round) {
            case 0:
                box.GetData();
                break;
            case 1:
                box.GetConfig();
                break;
            default:
                box.GetVersionText();
                break;
            }
        });
        EXPECT_EQ(e.GetErrorCode(), 7) << round;
        EXPECT_EQ(e.number, 1202);
        EXPECT_EQ(e.location, "port LPT1, box 10");
    }
}

TEST_F(Local, ReattachDropsBothRecords)
{
    dkn::Box box;
    box.Attach(PortNamed("LPT1"), 0);
    // Loads the records of the first key, so that the checks after the second Attach would show
    // "4a" if they were kept.
    EXPECT_EQ(box.GetVersionText(), "4a");
    box.SetSelectedEntry(4);
    box.Attach(PortNamed("LPT1"), 3);
    EXPECT_EQ(box.GetSelectedEntry(), -1);
    EXPECT_EQ(box.GetVersionText(), "3");
    EXPECT_EQ(box.GetVersion(), 7);
}

TEST_F(Local, UnattachedBoxFailsWithoutLocation)
{
    // CreateBox hands over ownership, so the box must be freed here.
    std::unique_ptr<dkn::Box> box(local.CreateBox());
    EXPECT_FALSE(box->IsAttached());
    EXPECT_EQ(box->GetPort(), nullptr);
    // A new box starts with entry 0, while Attach sets -1, meaning no entry is selected.
    EXPECT_EQ(box->GetSelectedEntry(), 0);
    dkn::Exception e = Caught([&] { box->GetData(); });
    EXPECT_EQ(e.GetErrorCode(), 7);
    EXPECT_TRUE(e.location.empty());
}

TEST_F(Local, BoxOnAPortWithoutNameOrNumberLeavesOutTheLeadingComma)
{
    dkn::Port anonymous;
    dkn::Box box;
    box.Attach(&anonymous, 2);
    dkn::Exception e;
    box.FillException(e, 8);
    EXPECT_EQ(e.number, 1212);
    // The port adds nothing, so the box part must come without the ", " that otherwise joins the
    // two.
    EXPECT_EQ(e.location, "box 3");
}

TEST_F(Local, ExtendedMemoryLayout)
{
    dkn::Port *pci = PortNamed("PCI1");
    dkn::ExtMemLayout layout;

    // Formatted: pages 7 to 4 from the top down, then 3 to 1 from the top
    // again, and page 0 takes the rest. Page 7 is cut to the room left.
    ASSERT_TRUE(pci->GetExtMemLayout(1, 512, layout));
    EXPECT_EQ(layout.formatted, 1);
    // The top is half the size less one: 512 / 2 - 1 = 255. Page 7 wants 256, gets 255 and leaves
    // pages 4 to 6 empty. From 255 again, page 3 starts at 255 - 64 = 191, page 2 at 191 - 48 =
    // 143 and page 1 at 143 - 32 = 111, which is then the size of page 0.
    const std::uint16_t small[2][8] = {
        {111, 32, 48, 64, 0, 0, 0, 255}, {0, 111, 143, 191, 0, 0, 0, 0}};
    for (int p = 0; p < 8; ++p) {
        EXPECT_EQ(layout.pageSize[p], small[0][p]) << p;
        EXPECT_EQ(layout.pageStart[p], small[1][p]) << p;
    }
    ASSERT_TRUE(pci->GetExtMemLayout(1, 2048, layout));
    // Here the top is 2048 / 2 - 1 = 1023, so page 7 fits whole and starts at 1023 - 256 = 767,
    // with pages 6, 5 and 4 below it at 759, 751 and 743. Pages 1 to 3 share that range, as they
    // start from 1023 again.
    const std::uint16_t large[2][8] = {
        {879, 32, 48, 64, 8, 8, 8, 256}, {0, 879, 911, 959, 743, 751, 759, 767}};
    for (int p = 0; p < 8; ++p) {
        EXPECT_EQ(layout.pageSize[p], large[0][p]) << p;
        EXPECT_EQ(layout.pageStart[p], large[1][p]) << p;
    }

    // Unformatted: pages 0 and 4 hold half each.
    ASSERT_TRUE(pci->GetExtMemLayout(2, 1000, layout));
    EXPECT_EQ(layout.formatted, 0);
    EXPECT_EQ(layout.pageSize[0], 500);
    EXPECT_EQ(layout.pageSize[4], 500);
    EXPECT_EQ(layout.pageSize[1], 0);

    // No extended information, and sizes the arithmetic cannot take.
    EXPECT_FALSE(pci->GetExtMemLayout(3, 512, layout));
    // Sizes 0 and 1 halve to 0, which leaves no top. 131072 halves to 65536, one more than the
    // 16-bit fields hold, while 131071 halves to 65535 and is the largest size accepted.
    for (std::uint32_t size : {0u, 1u, 131072u, 0xFFFFFFFFu})
        EXPECT_FALSE(pci->GetExtMemLayout(1, size, layout)) << size;
    EXPECT_TRUE(pci->GetExtMemLayout(1, 131071, layout));
}

TEST_F(Local, ExtendedInformationFailureIsThrownByTheBox)
{
    dkn::Box box;
    box.Attach(PortNamed("PCI1"), 3);
    dkn::ExtInfo info {};
    // The port answers false when there is no extended information; the box turns a failed read
    // into an exception with its own location.
    dkn::Exception e = Caught([&] { box.ReadExtInfo(info); });
    EXPECT_EQ(e.GetErrorCode(), 11);
    EXPECT_EQ(e.location, "port PCI1, box 4");
    box.Attach(PortNamed("PCI1"), 1);
    EXPECT_TRUE(box.ReadExtInfo(info));
    // This is the key at index 1, the one whose layout is reported as formatted in the test above.
    EXPECT_TRUE(dkn::layoutIdentifier.Matches(info.answer));
}

TEST_F(Local, DestroyingTheSubsystemFreesItsPorts)
{
    auto *sub = new dkn::ExtendedSubSystem();
    ASSERT_NE(sub->GetFirstPort(), nullptr);
    // Loads a key list as well, so that the delete has more to free than the ports themselves.
    EXPECT_EQ(sub->GetFirstPort()->GetNext()->GetBoxCount(), 4);
    delete sub; // the sanitizer build checks that nothing leaks
}

} // namespace
