// The capability table, the layout identifier and the device exception with
// the port's and the box's mapping and locations. No client API call is made.
#include <gtest/gtest.h>

#include <string>

#include <dkn>

#include "device_test.h"

namespace {

TEST(CapabilityTable, RowsAndColumns)
{
    EXPECT_EQ(dkn::Box::GetCapability(14, 5), 1);
    EXPECT_EQ(dkn::Box::GetCapability(14, 2), 10);
    const std::uint8_t row14[] = {10, 10, 10, 10, 1, 10, 1};
    const std::uint8_t row15[] = {72, 8, 8, 8, 8, 8, 8};
    const std::uint8_t row0[] = {0, 1, 1, 1, 2, 3, 4};
    // Versions count from 1 and the arrays from 0: version 5 of row 14 is row14[4], the 1 also
    // expected above.
    for (std::uint32_t v = 1; v <= 7; ++v) {
        EXPECT_EQ(dkn::Box::GetCapability(14, v), row14[v - 1]) << v;
        EXPECT_EQ(dkn::Box::GetCapability(15, v), row15[v - 1]) << v;
        EXPECT_EQ(dkn::Box::GetCapability(0, v), row0[v - 1]) << v;
    }
    EXPECT_EQ(dkn::Box::GetCapability(12, 5), 1);
    EXPECT_EQ(dkn::Box::GetCapability(12, 6), 0);
}

TEST(CapabilityTable, VersionOrRowOutsideTheTableIsBadVersion)
{
    // The pairs are row and version. They step just outside on either side: version 0, version 8
    // after the last column, row 16 after row 15. 0xFFFFFFFF is what -1 becomes as unsigned, so a
    // wrapped index must be refused too.
    const std::uint32_t bad[][2] = {{0, 0}, {0, 8}, {16, 1}, {14, 0xFFFFFFFFu}, {0xFFFFFFFFu, 3}};
    for (const auto &rv : bad) {
        // CaughtFoundation fails the test on a device exception, so this also checks that a bad
        // table index is not reported as a device error.
        vrn::Exception e = CaughtFoundation([&] { dkn::Box::GetCapability(rv[0], rv[1]); });
        EXPECT_EQ(e.number, 1204) << rv[0] << " " << rv[1];
        EXPECT_TRUE(e.argument1.empty());
        EXPECT_NE(std::string(e.what()).find("Tokkel with bad version"), std::string::npos);
    }
}

TEST(LayoutIdentifier, GuidByteOrder)
{
    std::uint8_t bytes[16];
    dkn::layoutIdentifier.GetBytes(bytes);
    const std::uint8_t expected[16] = {0x01, 0x00, 0x09, 0x00, 0x00, 0x00, 0x00, 0x12, 0x80, 0x02,
        0x00, 0x00, 0xC0, 0x6B, 0x51, 0x61};
    // Both strings are built from a range of 16 bytes, so the zero bytes inside do not cut the
    // comparison short.
    EXPECT_EQ(std::string(bytes, bytes + 16), std::string(expected, expected + 16));
    EXPECT_TRUE(dkn::layoutIdentifier.Matches(expected));
    std::uint8_t other[16];
    std::copy(expected, expected + 16, other);
    // Flips one bit of the last byte, which a comparison that stopped early would miss.
    other[15] ^= 1;
    EXPECT_FALSE(dkn::layoutIdentifier.Matches(other));
}

TEST(DeviceException, CopyKeepsCodeNumberArgumentsAndLocation)
{
    dkn::Exception e;
    e.number = 1202;
    e.argument1 = "7";
    e.location = "port LPT1, box 2";
    e.errorCode = 7;
    // Taken before the copy is made, so that both the copy and the assigned object are held
    // against the original's text.
    const std::string text = e.what();
    dkn::Exception copy(e);
    EXPECT_EQ(copy.GetErrorCode(), 7);
    EXPECT_EQ(copy.number, 1202);
    EXPECT_EQ(copy.argument1, "7");
    EXPECT_EQ(copy.location, "port LPT1, box 2");
    EXPECT_EQ(std::string(copy.what()), text);
    EXPECT_NE(text.find(", port LPT1, box 2: fatal error"), std::string::npos) << text;
    EXPECT_NE(text.find("1202 - communication error with Tokkel (7)."), std::string::npos) << text;

    dkn::Exception assigned;
    assigned = copy;
    EXPECT_EQ(assigned.GetErrorCode(), 7);
    EXPECT_EQ(std::string(assigned.what()), text);
}

TEST(DeviceException, PortMapping)
{
    // Codes 3, 32 and 8 have messages of their own and keep the caller's first argument. 16, 20
    // and 31 become 1201, and 0, 15 and 40 become 1202, with the code itself as first argument: 20
    // gives "20". 1000 and 1212 are taken as message numbers already, so the error code is 0.
    struct Case {
        int code, number;
        const char *argument;
        int errorCode;
    } cases[] = {
        {3, 1200, "a", 3},
        {32, 1210, "a", 32},
        {8, 1212, "a", 8},
        {16, 1201, "16", 16},
        {20, 1201, "20", 20},
        {31, 1201, "31", 31},
        {40, 1202, "40", 40},
        {0, 1202, "0", 0},
        {1212, 1212, "a", 0},
        {1000, 1000, "a", 0},
        {15, 1202, "15", 15},
    };
    dkn::Port port;
    port.SetName("LPT1");
    for (const Case &c : cases) {
        // A new exception for each case, so no field can pass with a value left by the case
        // before.
        dkn::Exception e;
        port.FillException(e, c.code, "a", "b", "c");
        EXPECT_EQ(e.number, c.number) << c.code;
        EXPECT_EQ(e.argument1, c.argument) << c.code;
        EXPECT_EQ(e.argument2, "b");
        EXPECT_EQ(e.argument3, "c");
        EXPECT_EQ(e.GetErrorCode(), c.errorCode) << c.code;
        EXPECT_EQ(e.location, "port LPT1");
    }
}

TEST(DeviceException, PortLocationReplacesTheThreadsOnlyWhenThePortIsKnown)
{
    // Gives the thread a location for the whole test. The named port must put its own in its
    // place, and the port without name or number must leave it.
    vrn::ErrorLocation outer("reading");
    dkn::Port named;
    named.SetName("USB1");
    try {
        named.ThrowError(8);
        FAIL();
    } catch (const dkn::Exception &e) {
        EXPECT_EQ(e.location, "port USB1");
        EXPECT_EQ(e.GetErrorCode(), 8);
    }
    dkn::Port unknown;
    try {
        unknown.ThrowError(8);
        FAIL();
    } catch (const dkn::Exception &e) {
        EXPECT_EQ(e.location, "reading");
    }
}

TEST(DeviceException, BoxSuffixes)
{
    dkn::Port port;
    port.SetName("LPT1");
    dkn::Box box;
    box.Attach(&port, 2);
    dkn::Exception e;
    box.FillException(e, 8);
    EXPECT_EQ(e.location, "port LPT1, box 3");
    // Indexes count from 0 and the texts from 1, so index 2 reads "box 3" and entry 0 reads "entry
    // 1". Filling the same exception again replaces the location; it does not append to it.
    box.SetSelectedEntry(0);
    box.FillException(e, 8);
    EXPECT_EQ(e.location, "port LPT1, box 3, entry 1");
    try {
        box.ThrowError(1220);
        FAIL();
    } catch (const dkn::Exception &thrown) {
        EXPECT_EQ(thrown.number, 1220);
        EXPECT_EQ(thrown.GetErrorCode(), 0);
        EXPECT_EQ(thrown.location, "port LPT1, box 3, entry 1");
        EXPECT_NE(std::string(thrown.what()).find("Tokkel entry is empty"), std::string::npos);
    }
}

TEST(DeviceException, UnattachedBoxHasNoPortPart)
{
    dkn::Box box;
    dkn::Exception e;
    // The code is mapped as on a port, 32 to 1210, though there is no port to ask.
    box.FillException(e, 32);
    EXPECT_EQ(e.number, 1210);
    EXPECT_EQ(e.GetErrorCode(), 32);
    EXPECT_TRUE(e.location.empty());
}

} // namespace
