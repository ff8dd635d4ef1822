// Key lists and key records on the local subsystem.
#include <gtest/gtest.h>

#include <cstring>
#include <ze>

#include "zerec/world.h"

namespace {

const char kWorld[] =
    "[World]\nports = three, empty, broken\n"
    "[Port three]\nname = P3\nnumber = 1\nkeys = a, b, c\n"
    "[Port empty]\nname = P0\nnumber = 2\n"
    "[Port broken]\nname = PX\nnumber = 3\nfail_list = 129\nkeys = d\n"
    "[Key a]\nserial = 11\nprefix = 1\nversion = 3\nword1 = 0x1234\nword2 = 0xFFFF\ncfg16 = "
    "0x0102\ncfg18 = 0x0304\n"
    "entry0 = 0x100, 1, 2, 3, 4\nentry2 = 0x10302, 5\nentry5 = 0x4405\nvalue = 42\n"
    "answer = 000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f\n"
    "[Key b]\nserial = 22\nprefix = 2\nvalue = 5\nstatus = 81 00\nfail_data = 128\n"
    "[Key c]\nserial = 33\nprefix = 3\nvalue = 127\nstatus = 00 05\nfail_config = 11\n"
    "[Key d]\nserial = 44\n";

const char *Num(uintptr_t n)
{
    return reinterpret_cast<const char *>(n);
}

ZebSerial Id(uint32_t serial, uint16_t prefix)
{
    return ZebSerial {serial, prefix, 0};
}

} // namespace

TEST(Keys, ListOfThreeKeys)
{
    TestWorld w(kWorld);
    uint8_t buf[64];
    ZebSetLastError(0);
    EXPECT_EQ(ZebListPort2(1, 0, "P3", buf, 0), 32u);
    EXPECT_EQ(ZebGetLastError(), 5u);
    std::memset(buf, 0xAA, sizeof buf);
    EXPECT_EQ(ZebListPort2(1, 0, "P3", buf, 32), 32u);
    ZebBoxList head;
    std::memcpy(&head, buf, 8);
    EXPECT_EQ(head.flags, 0u);
    EXPECT_EQ(head.count, 3);
    EXPECT_EQ(head.spare, 0);
    ZebSerial ids[3];
    std::memcpy(ids, buf + 8, 24);
    EXPECT_EQ(ids[0].serial, 11u);
    EXPECT_EQ(ids[2].prefix, 3);
    std::memset(buf, 0xAA, sizeof buf);
    ZebSetLastError(0);
    EXPECT_EQ(ZebListPort2(1, 0, "P3", buf, 24), 32u);
    EXPECT_EQ(ZebGetLastError(), 5u);
    EXPECT_EQ(buf[4], 3);
    EXPECT_EQ(buf[16], 22);
    EXPECT_EQ(buf[24], 0xAA);
    // By number, and with the sub-function checked before the port.
    EXPECT_EQ(ZebListPort2(1, 0x08, Num(1), buf, 64), 32u);
    EXPECT_EQ(ZebListPort2(1, 0x10, "NOPE", buf, 64), 0u);
    EXPECT_EQ(ZebGetLastError(), 37u);
    EXPECT_EQ(ZebListPort2(1, 0x00, "NOPE", buf, 64), 0u);
    EXPECT_EQ(ZebGetLastError(), 3u);
    // A list failure other than "no key" stays.
    EXPECT_EQ(ZebListPort2(1, 0, "PX", buf, 64), 0u);
    EXPECT_EQ(ZebGetLastError(), 129u);
}

TEST(Keys, EmptyPort)
{
    TestWorld w(kWorld);
    uint8_t buf[16];
    std::memset(buf, 0xAA, sizeof buf);
    ZebSetLastError(77);
    EXPECT_EQ(ZebListPort2(1, 0, "P0", buf, 16), 8u);
    EXPECT_EQ(ZebGetLastError(), 77u); // error 8 was cleared: a plain success
    EXPECT_EQ(buf[4], 0);
    EXPECT_EQ(buf[8], 0xAA);
    // Exactly 8 bytes, although the answer is 8: error 5.
    std::memset(buf, 0xAA, sizeof buf);
    EXPECT_EQ(ZebListPort2(1, 0, "P0", buf, 8), 8u);
    EXPECT_EQ(ZebGetLastError(), 5u);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[4], 0);
    EXPECT_EQ(buf[6], 0xAA); // the u16 at 6 is written only with more room
    std::memset(buf, 0xAA, sizeof buf);
    EXPECT_EQ(ZebListPort2(1, 0, "P0", buf, 7), 8u);
    EXPECT_EQ(ZebGetLastError(), 5u);
    EXPECT_EQ(buf[0], 0xAA);
}

TEST(Keys, DataRecord)
{
    TestWorld w(kWorld);
    ZebSerial a = Id(11, 1);
    uint8_t buf[220];
    std::memset(buf, 0xAA, sizeof buf);
    ZebSetLastError(0);
    EXPECT_EQ(ZebListBox2(1, 0, "P3", &a, buf, 200), 208u);
    EXPECT_EQ(ZebGetLastError(), 5u);
    EXPECT_EQ(buf[0], 0xAA);
    EXPECT_EQ(ZebListBox2(1, 0, "P3", &a, buf, 220), 208u);
    ZebBoxData d;
    std::memcpy(&d, buf, sizeof d);
    EXPECT_EQ(d.version, 3);
    EXPECT_EQ(d.count, 3);
    EXPECT_EQ(d.entries[0].word, 0x100u);
    EXPECT_EQ(d.entries[0].value16, 4u);
    EXPECT_EQ(d.entries[1].word, 0x10302u); // present slots one after another
    EXPECT_EQ(d.entries[2].word, 0x4405u);
    EXPECT_EQ(d.entries[3].word, 0u);
    EXPECT_EQ(buf[208], 0xAA);
    // Errors of the lookup and of the read.
    ZebSerial none = Id(99, 1), b = Id(22, 2);
    EXPECT_EQ(ZebListBox2(1, 0, "P3", &none, buf, 220), 0u);
    EXPECT_EQ(ZebGetLastError(), 8u);
    EXPECT_EQ(ZebListBox2(1, 0, "P3", &b, buf, 220), 0u);
    EXPECT_EQ(ZebGetLastError(), 128u);
    EXPECT_EQ(ZebListBox2(1, 0, "P3", nullptr, buf, 220), 0u);
    EXPECT_EQ(ZebGetLastError(), 4u);
    // The sub-function after the port.
    EXPECT_EQ(ZebListBox2(1, 0x30, "P3", &a, buf, 220), 0u);
    EXPECT_EQ(ZebGetLastError(), 37u);
    EXPECT_EQ(ZebListBox2(1, 0x30, "NOPE", &a, buf, 220), 0u);
    EXPECT_EQ(ZebGetLastError(), 3u);
    // The identity may be a memory handle.
    uint32_t h = ZebAllocMem(0, 8);
    ZebWriteMem(h, &a, 8);
    EXPECT_EQ(
        ZebListBox2(1, 0, "P3", reinterpret_cast<const ZebSerial *>(uintptr_t(h)), buf, 220), 208u);
    uint32_t shortId = ZebAllocMem(0, 4);
    EXPECT_EQ(
        ZebListBox2(1, 0, "P3", reinterpret_cast<const ZebSerial *>(uintptr_t(shortId)), buf, 220),
        0u);
    EXPECT_EQ(ZebGetLastError(), 4u);
}

TEST(Keys, ConfigurationRecord)
{
    TestWorld w(kWorld);
    ZebSerial a = Id(11, 1), c = Id(33, 3);
    uint8_t buf[24];
    std::memset(buf, 0xAA, sizeof buf);
    EXPECT_EQ(ZebListBox2(1, 0x10, "P3", &a, buf, 19), 16u);
    ZebBoxConfig cfg;
    std::memcpy(&cfg, buf, 16);
    EXPECT_EQ(cfg.flags, 0u);
    EXPECT_EQ(cfg.version, 3);
    EXPECT_EQ(cfg.spare, 0);
    EXPECT_EQ(cfg.word1, 0x1234u);
    EXPECT_EQ(cfg.word2, 0xFFFFu);
    for (int i = 16; i < 19; ++i)
        EXPECT_EQ(buf[i], 0xAA) << i;
    EXPECT_EQ(ZebListBox2(1, 0x10, "P3", &a, buf, 20), 20u);
    std::memcpy(&cfg, buf, 20);
    EXPECT_EQ(cfg.extra16, 0x0102);
    EXPECT_EQ(cfg.extra18, 0x0304);
    ZebSetLastError(0);
    EXPECT_EQ(ZebListBox2(1, 0x10, "P3", &a, buf, 15), 16u);
    EXPECT_EQ(ZebGetLastError(), 5u);
    EXPECT_EQ(ZebListBox2(1, 0x10, "P3", &c, buf, 20), 0u);
    EXPECT_EQ(ZebGetLastError(), 11u);
}

TEST(Keys, ExtendedInformation)
{
    TestWorld w(kWorld);
    ZebSerial a = Id(11, 1), b = Id(22, 2), c = Id(33, 3), none = Id(1, 1);
    uint8_t buf[48];
    // The value is tested before the length.
    ZebSetLastError(0);
    EXPECT_EQ(ZebListBox2(1, 0x20, "P3", &b, buf, 0), 0u);
    EXPECT_EQ(ZebGetLastError(), 11u);
    EXPECT_EQ(ZebListBox2(1, 0x20, "P3", &none, buf, 44), 0u);
    EXPECT_EQ(ZebGetLastError(), 11u);
    EXPECT_EQ(ZebListBox2(1, 0x20, "P3", &a, buf, 43), 44u);
    EXPECT_EQ(ZebGetLastError(), 5u);
    std::memset(buf, 0xAA, sizeof buf);
    buf[0] = 1;
    EXPECT_EQ(ZebListBox2(1, 0x20, "P3", &a, buf, 48), 44u);
    EXPECT_EQ(buf[0], 1);
    EXPECT_EQ(buf[11], 0xAA); // the request part stays
    EXPECT_EQ(buf[12], 0x00);
    EXPECT_EQ(buf[43], 0x1F);
    EXPECT_EQ(buf[44], 0xAA);
    // A status byte below 128 fails without an error (literal behaviour).
    ZebSetLastError(5);
    EXPECT_EQ(ZebListBox2(1, 0x20, "P3", &c, buf, 44), 0u);
    EXPECT_EQ(ZebGetLastError(), 0u);
}

TEST(Keys, ReadingAgainShowsAPluggedKey)
{
    TestWorld w(kWorld);
    uint8_t buf[64];
    EXPECT_EQ(ZebListPort2(1, 0, "P0", buf, 64), 8u);
    std::string text(kWorld);
    text.replace(text.find("name = P0\nnumber = 2\n"), 21, "name = P0\nnumber = 2\nkeys = d\n");
    text.replace(text.find("fail_list = 129\nkeys = d\n"), 25, "");
    w.Write(text);
    EXPECT_EQ(ZebListPort2(1, 0, "P0", buf, 64), 16u);
    EXPECT_EQ(buf[8], 44);
}
