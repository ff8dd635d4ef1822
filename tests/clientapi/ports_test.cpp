// Port functions on the local subsystem, against small simulated worlds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <ze>

#include "zerec/world.h"

namespace {

const char kTwoPorts[] = "[World]\nports = ab, cde\n"
                         "[Port ab]\nname = ab\nnumber = 1\n"
                         "[Port cde]\nname = cde\nnumber = 2\n";

const char kDesk[] =
    "[World]\nports = lpt, usb1, usb2, usb3, bad, five\nalias.USB = 0x0207\nalias.NONE = 0x0407\n"
    "[Port lpt]\nname = LPT1\nnumber = 0x0101\naddress = 0x378\nbus = 1\nunit = 2\nitem = "
    "Parallel|0x378\n"
    "[Port usb1]\nname = USB1\nnumber = 0x0201\nfail_select = 3\n"
    "[Port usb2]\nname = USB2\nnumber = 0x0202\nconfig = 00112233445566778899aabbccddeeff\n"
    "[Port usb3]\nname = USB3\nnumber = 0x0203\n"
    "[Port bad]\nname = BAD\nnumber = 0x0301\nfail_close = 129\nfail_read_config = 128\n"
    "[Port five]\nname = FIVE\nnumber = 5\n";

const char *Num(uintptr_t n)
{
    return reinterpret_cast<const char *>(n);
}

} // namespace

TEST(Ports, ListOfTwoPortsNeedsOneByteMore)
{
    TestWorld w(kTwoPorts);
    char buf[16];
    ZebSetLastError(0);
    EXPECT_EQ(ZebEnumPorts2(1, 0, buf, 0), 8u);
    EXPECT_EQ(ZebGetLastError(), 5u);
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(ZebEnumPorts2(1, 0, buf, 8), 7u);
    EXPECT_STREQ(buf, "ab|cde");
    EXPECT_EQ(ZebGetLastError(), 5u); // a non-zero success leaves it
    std::memset(buf, 'x', sizeof buf);
    ZebSetLastError(0);
    EXPECT_EQ(ZebEnumPorts2(1, 0, buf, 7), 8u);
    EXPECT_EQ(ZebGetLastError(), 5u);
    EXPECT_STREQ(buf, "ab");
    // No '|' written at all: the NUL goes at the start.
    for (uint32_t len : {1u, 2u, 3u}) {
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(ZebEnumPorts2(1, 0, buf, len), 8u) << len;
        EXPECT_STREQ(buf, "") << len;
    }
    ZebSetLastError(0);
    EXPECT_EQ(ZebEnumPorts2(1, 0x20, buf, 16), 0u);
    EXPECT_EQ(ZebGetLastError(), 4u);
    EXPECT_EQ(ZebEnumPorts2(1, 0, nullptr, 16), 0u);
    EXPECT_EQ(ZebGetLastError(), 4u);
}

TEST(Ports, NoPortsGiveAnEmptyList)
{
    TestWorld w("[World]\n");
    char buf[4] = {'x', 'x', 'x', 'x'};
    ZebSetLastError(5);
    EXPECT_EQ(ZebEnumPorts2(1, 0, buf, 1), 0u);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(ZebGetLastError(), 0u);
    // No world file at all is the same empty world.
    unlink(w.path().c_str());
    ZebSetLastError(5);
    EXPECT_EQ(ZebEnumPorts2(1, 0, buf, 4), 0u);
    EXPECT_EQ(ZebGetLastError(), 0u);
}

TEST(Ports, OnePortByName)
{
    TestWorld w(kDesk);
    char buf[32] = "*";
    ZebSetLastError(77);
    EXPECT_EQ(ZebEnumPorts2(1, 0x10, buf, sizeof buf), 4u);
    EXPECT_STREQ(buf, "LPT1");
    EXPECT_EQ(ZebGetLastError(), 77u);
    std::strcpy(buf, "");
    EXPECT_EQ(ZebEnumPorts2(1, 0x10, buf, sizeof buf), 4u);
    EXPECT_STREQ(buf, "LPT1");
    std::strcpy(buf, "LPT1x");
    EXPECT_EQ(ZebEnumPorts2(1, 0x10, buf, sizeof buf), 0u);
    EXPECT_EQ(ZebGetLastError(), 3u);
    // The name's length in every case; copied only when it fits with room.
    std::strcpy(buf, "usb2");
    EXPECT_EQ(ZebEnumPorts2(1, 0x10, buf, 5), 4u);
    EXPECT_STREQ(buf, "USB2");
    std::strcpy(buf, "USB");
    EXPECT_EQ(ZebEnumPorts2(1, 0x10, buf, 4), 4u);
    EXPECT_STREQ(buf, "USB");
    // A group: the first accepted number of 0x200 to 0x207 (0x201 refuses).
    std::strcpy(buf, "USB");
    EXPECT_EQ(ZebEnumPorts2(1, 0x10, buf, sizeof buf), 4u);
    EXPECT_STREQ(buf, "USB2");
    std::strcpy(buf, "NONE");
    EXPECT_EQ(ZebEnumPorts2(1, 0x10, buf, sizeof buf), 0u);
    EXPECT_EQ(ZebGetLastError(), 3u);
    // A name without its NUL inside the length names nothing.
    std::memcpy(buf, "LPT1", 4);
    EXPECT_EQ(ZebEnumPorts2(1, 0x10, buf, 4), 0u);
    EXPECT_EQ(ZebGetLastError(), 3u);
}

TEST(Ports, Configuration)
{
    TestWorld w(kDesk);
    uint8_t buf[1000];
    std::memset(buf, 0xAA, sizeof buf);
    EXPECT_EQ(ZebQueryPort2(1, 0x00, "usb2", buf, 20), 20u);
    EXPECT_EQ(buf[0], 0x00);
    EXPECT_EQ(buf[15], 0xFF);
    for (int i = 16; i < 20; ++i)
        EXPECT_EQ(buf[i], 0) << i;
    EXPECT_EQ(buf[20], 0xAA);
    EXPECT_EQ(ZebQueryPort2(1, 0x00, "LPT1", buf, 1000), 1000u);
    ZebPort port;
    std::memcpy(&port, buf, 16);
    EXPECT_EQ(port.address, 0x378u);
    EXPECT_EQ(port.busType, 1);
    EXPECT_EQ(port.unit, 2);
    EXPECT_EQ(buf[999], 0);
    std::memset(buf, 0xAA, 8);
    EXPECT_EQ(ZebQueryPort2(1, 0x08, Num(0x0202), buf, 4), 4u);
    EXPECT_EQ(buf[3], 0x33);
    EXPECT_EQ(buf[4], 0xAA);
    // Port number 5 with bit 3 is the number, not a memory handle.
    EXPECT_EQ(ZebQueryPort2(1, 0x08, Num(5), buf, 16), 16u);
    // A read failure gives 0 with the driver's error; the close error counts
    // only when nothing else failed.
    ZebSetLastError(0);
    EXPECT_EQ(ZebQueryPort2(1, 0x00, "BAD", buf, 16), 0u);
    EXPECT_EQ(ZebGetLastError(), 128u);
    EXPECT_EQ(ZebQueryPort2(1, 0x20, "BAD", buf, 100), 0u);
    EXPECT_EQ(ZebGetLastError(), 129u);
    EXPECT_EQ(ZebQueryPort2(1, 0x30, "BAD", buf, 100), 0u);
    EXPECT_EQ(ZebGetLastError(), 37u);
}

TEST(Ports, RefusedPortsAndSubFunctions)
{
    TestWorld w(kDesk);
    uint8_t buf[64];
    struct {
        uint32_t flags;
        const char *port;
        uint32_t error;
    } cases[] = {
        {0x30, "NOPE", 3}, // the port is selected before the sub-function
        {0x30, "LPT1", 37},
        {0x08, Num(0x10000), 4}, // wider than 16 bits
        {0x08, Num(0x0999), 3},
        {0x00, "USB1", 3}, // the port refuses selection
        {0x00, Num(3), 1}, // 3 is no memory handle
        {0x00, nullptr, 4},
    };
    for (auto &c : cases) {
        ZebSetLastError(0);
        EXPECT_EQ(ZebQueryPort2(1, c.flags, c.port, buf, sizeof buf), 0u);
        EXPECT_EQ(ZebGetLastError(), c.error) << c.flags;
        ZebSetLastError(0);
        EXPECT_FALSE(ZebSetPort2(1, c.flags, c.port, buf, 4));
        EXPECT_EQ(ZebGetLastError(), c.error) << c.flags;
    }
    ZebSetLastError(0);
    EXPECT_EQ(ZebQueryPort2(1, 0x00, "LPT1", nullptr, 16), 0u);
    EXPECT_EQ(ZebGetLastError(), 4u);
    EXPECT_EQ(ZebQueryPort2(2, 0x00, "LPT1", buf, 16), 0u);
    EXPECT_EQ(ZebGetLastError(), 1u);
    EXPECT_EQ(ZebQueryPort2(1, 0x200, "LPT1", buf, 16), 0u);
    EXPECT_EQ(ZebGetLastError(), 14u);
}

TEST(Ports, NameRecord)
{
    TestWorld w(kDesk);
    const uint32_t fixed = sizeof(ZebPortName);
    alignas(8) uint8_t buf[64];
    std::memset(buf, 0xAA, sizeof buf);
    EXPECT_EQ(ZebQueryPort2(1, 0x10, "usb3", buf, sizeof buf), fixed + 5);
    ZebPortName rec;
    std::memcpy(&rec, buf, fixed);
    EXPECT_EQ(rec.flags, 0u);
    EXPECT_EQ(rec.number, 0x203u);
    EXPECT_EQ(rec.name, reinterpret_cast<const char *>(buf + fixed));
    EXPECT_STREQ(rec.name, "USB3");
    std::memset(buf, 0xAA, sizeof buf);
    EXPECT_EQ(ZebQueryPort2(1, 0x80010, "usb3", buf, sizeof buf), fixed + 5);
    std::memcpy(&rec, buf, fixed);
    EXPECT_EQ(rec.flags, 0x80000u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(rec.name), fixed);
    EXPECT_STREQ(reinterpret_cast<char *>(buf + fixed), "USB3");
    // The record part is written once the length reaches the fixed size, even
    // when the answer then does not fit.
    std::memset(buf, 0xAA, sizeof buf);
    ZebSetLastError(0);
    EXPECT_EQ(ZebQueryPort2(1, 0x10, "usb3", buf, fixed), fixed + 5);
    EXPECT_EQ(ZebGetLastError(), 5u);
    std::memcpy(&rec, buf, fixed);
    EXPECT_EQ(rec.number, 0x203u);
    EXPECT_EQ(rec.name, nullptr);
    EXPECT_EQ(buf[fixed], 0xAA);
    std::memset(buf, 0xAA, sizeof buf);
    EXPECT_EQ(ZebQueryPort2(1, 0x10, "usb3", buf, fixed - 1), fixed + 5);
    EXPECT_EQ(buf[0], 0xAA);
}

TEST(Ports, ItemText)
{
    TestWorld w(kDesk);
    char buf[32];
    const uint32_t n = std::strlen("Parallel|0x378");
    EXPECT_EQ(ZebQueryPort2(1, 0x20, "LPT1", buf, n + 1), n + 1);
    EXPECT_STREQ(buf, "Parallel|0x378");
    ZebSetLastError(0);
    EXPECT_EQ(ZebQueryPort2(1, 0x20, "LPT1", buf, n), n + 2);
    EXPECT_EQ(ZebGetLastError(), 5u);
}

TEST(Ports, WritingTheConfiguration)
{
    TestWorld w(kDesk);
    const uint8_t seven[7] = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_TRUE(ZebSetPort2(1, 0, "USB2", seven, 7));
    uint8_t buf[16];
    EXPECT_EQ(ZebQueryPort2(1, 0, "USB2", buf, 16), 16u);
    EXPECT_EQ(buf[6], 7);
    EXPECT_EQ(buf[7], 0x77);
    EXPECT_EQ(buf[15], 0xFF);
    uint8_t all[17] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_TRUE(ZebSetPort2(1, 0, "USB2", all, 16));
    EXPECT_EQ(ZebQueryPort2(1, 0, "USB2", buf, 16), 16u);
    EXPECT_EQ(buf[15], 9);
    ZebSetLastError(0);
    EXPECT_FALSE(ZebSetPort2(1, 0, "USB2", all, 17));
    EXPECT_EQ(ZebGetLastError(), 4u);
    EXPECT_FALSE(ZebSetPort2(1, 0x10, "USB2", all, 16));
    EXPECT_EQ(ZebGetLastError(), 37u);
    // A failed read writes nothing: its error stands.
    EXPECT_FALSE(ZebSetPort2(1, 0, "BAD", seven, 7));
    EXPECT_EQ(ZebGetLastError(), 128u);
    EXPECT_FALSE(ZebSetPort2(1, 0, "USB2", nullptr, 7));
    EXPECT_EQ(ZebGetLastError(), 4u);
    // A memory handle stands for the data and for the port's name.
    uint32_t data = ZebAllocMem(0, 2), name = ZebAllocMem(0, 5);
    ASSERT_TRUE(data && name);
    ZebWriteMem(data, "\x42\x43", 2);
    ZebWriteMem(name, "USB2", 5);
    EXPECT_TRUE(ZebSetPort2(1, 0, Num(name), reinterpret_cast<const void *>(uintptr_t(data)), 2));
    EXPECT_EQ(ZebQueryPort2(1, 0, "USB2", buf, 16), 16u);
    EXPECT_EQ(buf[1], 0x43);
    EXPECT_FALSE(ZebSetPort2(1, 0, "USB2", reinterpret_cast<const void *>(uintptr_t(data)), 3));
    EXPECT_EQ(ZebGetLastError(), 4u);
    // A change of the file reads the world again.
    w.Write(kDesk);
    EXPECT_EQ(ZebQueryPort2(1, 0, "USB2", buf, 16), 16u);
    EXPECT_EQ(buf[1], 0x11);
}
