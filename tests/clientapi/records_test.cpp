// The structure descriptor table and the structure helpers, through the C
// interface.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include <ze>

namespace {

constexpr uint32_t kSlot = sizeof(void *);

// A helper buffer made by ZebStructInit.
struct Buf {
    std::vector<uint8_t> bytes;
    Buf(uint32_t type, uint32_t extra1 = 0, uint32_t extra2 = 0)
    {
        uint32_t n = ZebStructCalcSize(type, extra1, extra2);
        bytes.assign(n ? n : 16, 0xAA);
        EXPECT_TRUE(ZebStructInit(data(), type, extra1, extra2));
    }
    void *data() { return bytes.data(); }
    uint8_t *rec() { return bytes.data() + 16; }
    uint32_t u32(size_t at)
    {
        uint32_t v;
        std::memcpy(&v, rec() + at, 4);
        return v;
    }
};

uint32_t Pos(uint32_t offset, uint32_t type, uint32_t fieldType)
{
    return offset | type << 16 | fieldType << 24;
}

} // namespace

TEST(Records, TableHasTwelveRowsWithTheirSizes)
{
    struct Row {
        uint32_t type, fields, size;
    } rows[] = {{194, 5, 20}, {195, 4, 208}, {196, 5, 20}, {197, 4, 16}, {199, 2, 16},
        {200, 3, 8 + kSlot}, {203, 3, 8}, {204, 2, 4}, {205, 8, 16 + kSlot}, {206, 19, 64},
        {207, 15, 56}, {209, 8, 16}};
    for (const Row &r : rows) {
        EXPECT_EQ(astdTable[r.type - 192].count, int32_t(r.fields)) << r.type;
        EXPECT_EQ(astdTable[r.type - 192].size, int32_t(r.size)) << r.type;
        EXPECT_EQ(ZebStructSizeOf(r.type), r.size) << r.type;
        const StructDescriptor &d = astdTable[r.type - 192];
        for (int i = 1; i < d.count; ++i)
            EXPECT_LT(d.fields[i - 1].offset, d.fields[i].offset) << r.type;
    }
    // The string slot is as wide as an address; the fields behind it move.
    const StructDescriptor &sys = astdTable[205 - 192];
    EXPECT_EQ(sys.fields[1].type, 36);
    EXPECT_EQ(sys.fields[2].offset, 4 + kSlot);
    EXPECT_EQ(sys.fields[7].offset, 14 + kSlot);
    EXPECT_EQ(astdTable[200 - 192].fields[2].offset, 8);
    for (uint32_t t : {191u, 192u, 193u, 198u, 201u, 202u, 208u, 210u}) {
        ZebSetLastError(0);
        EXPECT_EQ(ZebStructSizeOf(t), 0u) << t;
        EXPECT_EQ(ZebGetLastError(), 4u) << t;
    }
}

TEST(Records, SizesAndInit)
{
    EXPECT_EQ(ZebStructCalcSize(195, 0, 0), 224u);
    EXPECT_EQ(ZebStructCalcSize(197, 16, 5), 16u + 16 + 16 + 5);
    uint8_t b[64];
    for (uint32_t t : {191u, 210u}) {
        ZebSetLastError(0);
        EXPECT_FALSE(ZebStructInit(b, t, 0, 0));
        EXPECT_EQ(ZebGetLastError(), 4u);
    }
    // Sums that would wrap are refused, not allocated short.
    ZebSetLastError(0);
    EXPECT_EQ(ZebStructCalcSize(195, 0xFFFFFFF0u, 0), 0u);
    EXPECT_EQ(ZebGetLastError(), 4u);
    ZebSetLastError(0);
    EXPECT_FALSE(ZebStructInit(b, 195, 0xFFFFFFF0u, 0));
    EXPECT_EQ(ZebGetLastError(), 4u);
    Buf d(197, 8, 6);
    EXPECT_EQ(ZebStructGetSize(d.data()), 16u + 8 + 6);
    EXPECT_EQ(ZebStructGetAddr(d.data()), d.rec());
    for (size_t i = 16; i < d.bytes.size(); ++i)
        EXPECT_EQ(d.bytes[i], 0) << i;
    uint32_t header[4] = {195, 0xFFFFFFF0u, 0, 0};
    ZebSetLastError(0);
    EXPECT_EQ(ZebStructGetSize(header), 0u);
    EXPECT_EQ(ZebGetLastError(), 4u);
    header[0] = 191;
    ZebSetLastError(0);
    EXPECT_EQ(ZebStructGetAddr(header), nullptr);
    EXPECT_EQ(ZebGetLastError(), 4u);
    EXPECT_EQ(ZebBitResetSet(0xF0, 0x30, 0x01), 0xC1u);
}

TEST(Records, PositionsOfArrayElements)
{
    Buf d(195);
    EXPECT_EQ(ZebStructGetPosition(d.data(), 0, 7, 0), Pos(8, 195, 196));
    EXPECT_EQ(ZebStructGetPosition(d.data(), 0, 7, 9), Pos(188, 195, 196));
    ZebSetLastError(0);
    EXPECT_EQ(ZebStructGetPosition(d.data(), 0, 7, 10), 0u);
    EXPECT_EQ(ZebGetLastError(), 4u);
    Buf big(195, 20);
    EXPECT_EQ(ZebStructGetPosition(big.data(), 0, 7, 10), Pos(208, 195, 196));
    // A negative index is 0 without an error; an id above 255 or a missing id
    // is error 4.
    ZebSetLastError(77);
    EXPECT_EQ(ZebStructGetPosition(d.data(), 0, 7, -1), 0u);
    EXPECT_EQ(ZebGetLastError(), 77u);
    EXPECT_EQ(ZebStructGetPosition(d.data(), 0, 7 + 256, 0), 0u);
    EXPECT_EQ(ZebGetLastError(), 4u);
    ZebSetLastError(0);
    EXPECT_EQ(ZebStructGetPosition(d.data(), 0, 99, 0), 0u);
    EXPECT_EQ(ZebGetLastError(), 4u);
    // A key list with room for k identities takes indices 0 to k - 1.
    const int k = 5;
    Buf list(197, 8 * (k - 1));
    for (int i = 0; i < k; ++i)
        EXPECT_EQ(ZebStructGetPosition(list.data(), 0, 8, i), Pos(8 + 8 * i, 197, 203));
    EXPECT_EQ(ZebStructGetPosition(list.data(), 0, 8, k), 0u);
    // A u16 array: ZebPort field 36 has room for six.
    Buf port(199);
    EXPECT_EQ(ZebStructGetPosition(port.data(), 0, 36, 5), Pos(14, 199, 2));
    EXPECT_EQ(ZebStructGetPosition(port.data(), 0, 36, 6), 0u);
    // Offsets that would wrap at 16 bits are refused.
    uint32_t huge[4] = {197, 8 * 9000, 0, 0};
    EXPECT_EQ(ZebStructGetPosition(huge, 0, 8, 8000), Pos(8 + 8 * 8000, 197, 203));
    ZebSetLastError(0);
    EXPECT_EQ(ZebStructGetPosition(huge, 0, 8, 8200), 0u);
    EXPECT_EQ(ZebGetLastError(), 4u);
}

TEST(Records, ValuesThroughPositions)
{
    Buf d(195);
    // The entry word of entry 3.
    uint32_t pos = ZebStructGetPosition(d.data(), 0, 7, 3);
    EXPECT_TRUE(ZebStructSetValue(d.data(), pos, 33, 0x12345));
    EXPECT_EQ(d.u32(8 + 60), 0x12345u);
    EXPECT_EQ(ZebStructGetValue(d.data(), pos, 33), 0x12345u);
    EXPECT_TRUE(ZebStructSetValue(d.data(), pos, 62, 99));
    EXPECT_EQ(d.u32(8 + 60 + 16), 99u);
    // Position 0 uses the record's own fields; values are cut to the width.
    EXPECT_TRUE(ZebStructSetValue(d.data(), 0, 24, 0x10007));
    EXPECT_EQ(ZebStructGetValue(d.data(), 0, 24), 7u);
    // A plain position is the field's place itself: the count at 6, not 12.
    uint32_t count = ZebStructGetPosition(d.data(), 0, 24, 0);
    EXPECT_EQ(ZebStructGetValue(d.data(), count, 24), 7u);
    // One byte of a byte array, and the bound of the record.
    Buf net(206);
    uint32_t b15 = ZebStructGetPosition(net.data(), 0, 1, 15);
    EXPECT_EQ(b15, Pos(59, 206, 1));
    EXPECT_TRUE(ZebStructSetValue(net.data(), b15, 1, 0x1FF));
    EXPECT_EQ(net.rec()[59], 0xFF);
    EXPECT_EQ(net.rec()[60], 0);
    EXPECT_EQ(ZebStructGetPosition(net.data(), 0, 1, 16), 0u);
    EXPECT_TRUE(ZebStructSetValue(net.data(), Pos(63, 206, 1), 1, 5));
    struct {
        uint32_t pos, id, error;
    } bad[] = {
        {Pos(64, 206, 1), 1, 9},    // beyond the record
        {Pos(62, 206, 4), 72, 9},   // a u32 that would end beyond it
        {Pos(20, 206, 2), 60, 4},   // field 60 is no u16
        {Pos(8, 195, 196), 7, 4},   // field 7 is not inside an entry
        {Pos(8, 196, 4), 33, 9},    // a position of another record type
        {Pos(200, 195, 196), 33, 9} // an entry that would end beyond the record
    };
    for (auto &c : bad) {
        Buf &b = (c.pos >> 16 & 0xFF) == 206 ? net : d;
        ZebSetLastError(0);
        EXPECT_EQ(ZebStructGetValue(b.data(), c.pos, c.id), 0xFFFFFFFFu) << std::hex << c.pos;
        EXPECT_EQ(ZebGetLastError(), c.error) << std::hex << c.pos;
        ZebSetLastError(0);
        EXPECT_FALSE(ZebStructSetValue(b.data(), c.pos, c.id, 1));
        EXPECT_EQ(ZebGetLastError(), c.error);
    }
    // Only integers and slots have values.
    ZebSetLastError(0);
    EXPECT_EQ(ZebStructGetValue(d.data(), 0, 7), 0xFFFFFFFFu);
    EXPECT_EQ(ZebGetLastError(), 4u);
}

TEST(Records, EveryAddressingHelperRefusesAForeignPosition)
{
    Buf d(200, 0, 16), src(200), dst(200);
    char text[8];
    uint8_t raw[8];
    const uint32_t foreign = Pos(0, 201, 4);
    auto check = [&](const char *what, auto call) {
        ZebSetLastError(0);
        call();
        EXPECT_EQ(ZebGetLastError(), 9u) << what;
    };
    check("GetValue", [&] { ZebStructGetValue(d.data(), foreign, 33); });
    check("SetValue", [&] { ZebStructSetValue(d.data(), foreign, 33, 1); });
    check("GetString", [&] { ZebStructGetString(d.data(), foreign, 49, text, sizeof text); });
    check("SetString", [&] { ZebStructSetString(d.data(), foreign, 49, "x"); });
    check("GetData", [&] { ZebStructGetData(d.data(), foreign, 33, raw, sizeof raw); });
    check("SetData", [&] { ZebStructSetData(d.data(), foreign, 33, raw, sizeof raw); });
    check("GetStruct", [&] { ZebStructGetStruct(d.data(), foreign, 33, dst.data()); });
    check("SetStruct", [&] { ZebStructSetStruct(d.data(), foreign, 33, src.data()); });
}

TEST(Records, Strings)
{
    Buf d(200, 0, 6);
    EXPECT_TRUE(ZebStructSetString(d.data(), 0, 49, "abcd"));
    EXPECT_EQ(d.u32(0) & 0x80000u, 0x80000u);
    EXPECT_EQ(d.u32(8), 8 + kSlot);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(d.rec() + 8 + kSlot)), "abcd");
    Buf e(200, 0, 6);
    ZebSetLastError(0);
    EXPECT_FALSE(ZebStructSetString(e.data(), 0, 49, "abcde"));
    EXPECT_EQ(ZebGetLastError(), 12u);
    char out[8];
    EXPECT_EQ(ZebStructGetString(d.data(), 0, 49, out, 5), 4u);
    EXPECT_STREQ(out, "abcd");
    ZebSetLastError(0);
    EXPECT_EQ(ZebStructGetString(d.data(), 0, 49, out, 4), 5u);
    EXPECT_EQ(ZebGetLastError(), 5u);
    // Without 0x80000 the slot's own bytes are the text: a zeroed slot is "".
    Buf z(200);
    out[0] = 'x';
    EXPECT_EQ(ZebStructGetString(z.data(), 0, 49, out, sizeof out), 0u);
    EXPECT_STREQ(out, "");
    // An offset outside the buffer, or a text without its NUL, is refused.
    d.rec()[8] = 200;
    ZebSetLastError(0);
    EXPECT_EQ(ZebStructGetString(d.data(), 0, 49, out, sizeof out), 0u);
    EXPECT_EQ(ZebGetLastError(), 4u);
    Buf n(200, 0, 4);
    std::memset(n.rec() + 8 + kSlot, 'y', 4);
    uint32_t off = 8 + kSlot, flags = 0x80000;
    std::memcpy(n.rec() + 8, &off, 4);
    std::memcpy(n.rec(), &flags, 4);
    ZebSetLastError(0);
    EXPECT_EQ(ZebStructGetString(n.data(), 0, 49, out, sizeof out), 0u);
    EXPECT_EQ(ZebGetLastError(), 4u);
    // An "in use" count beyond extra size 2 cannot wrap the room test.
    Buf u(200, 0, 8);
    uint32_t used = 0xFFFFFFFEu;
    std::memcpy(u.bytes.data() + 12, &used, 4);
    ZebSetLastError(0);
    EXPECT_FALSE(ZebStructSetString(u.data(), 0, 49, "a"));
    EXPECT_EQ(ZebGetLastError(), 12u);
    // Strings are appended; a second one lands behind the first.
    Buf two(205, 0, 20);
    EXPECT_TRUE(ZebStructSetString(two.data(), 0, 50, "one"));
    EXPECT_TRUE(ZebStructSetString(two.data(), 0, 50, "three"));
    EXPECT_EQ(two.u32(4), 16 + kSlot + 4);
    EXPECT_EQ(ZebStructGetString(two.data(), 0, 50, out, sizeof out), 5u);
    EXPECT_STREQ(out, "three");
    // A slot's value reads as its first 4 bytes; 0xFFFFFFFE clears the last
    // error, 0xFFFFFFFF does not.
    EXPECT_EQ(ZebStructGetValue(two.data(), 0, 50), 16 + kSlot + 4);
    Buf v(196);
    ZebStructSetValue(v.data(), 0, 64, 0xFFFFFFFEu);
    ZebStructSetValue(v.data(), 0, 73, 0xFFFFFFFFu);
    ZebSetLastError(5);
    EXPECT_EQ(ZebStructGetValue(v.data(), 0, 64), 0xFFFFFFFEu);
    EXPECT_EQ(ZebGetLastError(), 0u);
    ZebSetLastError(5);
    EXPECT_EQ(ZebStructGetValue(v.data(), 0, 73), 0xFFFFFFFFu);
    EXPECT_EQ(ZebGetLastError(), 5u);
}

TEST(Records, DataAndStructs)
{
    Buf net(206);
    const uint8_t src[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    std::memset(net.rec() + 44, 0xEE, 16);
    EXPECT_EQ(ZebStructSetData(net.data(), 0, 1, src, 3), 3u);
    EXPECT_EQ(net.rec()[44], 1);
    EXPECT_EQ(net.rec()[47], 0); // the rest of the room is zeroed
    EXPECT_EQ(net.rec()[59], 0);
    EXPECT_EQ(ZebStructSetData(net.data(), 0, 1, src, 20), 16u);
    uint8_t out[32] = {};
    EXPECT_EQ(ZebStructGetData(net.data(), 0, 1, out, 32), 16u);
    EXPECT_EQ(out[15], 16);
    EXPECT_EQ(ZebStructGetData(net.data(), 0, 1, out, 4), 4u);
    // A byte inside the array: the room from that byte to the field's end.
    EXPECT_EQ(
        ZebStructGetData(net.data(), ZebStructGetPosition(net.data(), 0, 1, 10), 1, out, 32), 6u);
    EXPECT_EQ(out[0], 11);

    // The entry array of a key data record: the whole room (200 bytes) goes
    // into a record big enough for it.
    Buf data(195);
    data.rec()[8] = 0x42;
    data.rec()[207] = 0x43;
    Buf small(196);
    ZebSetLastError(0);
    EXPECT_FALSE(ZebStructGetStruct(data.data(), 0, 7, small.data()));
    EXPECT_EQ(ZebGetLastError(), 12u);
    Buf whole(196, 180);
    EXPECT_TRUE(ZebStructGetStruct(data.data(), 0, 7, whole.data()));
    EXPECT_EQ(whole.rec()[0], 0x42);
    EXPECT_EQ(whole.rec()[199], 0x43);
    Buf other(203);
    ZebSetLastError(0);
    EXPECT_FALSE(ZebStructGetStruct(data.data(), 0, 7, other.data()));
    EXPECT_EQ(ZebGetLastError(), 4u);
    // One entry into the array's first place; the rest stays.
    Buf entry(196);
    entry.rec()[0] = 0x99;
    EXPECT_TRUE(ZebStructSetStruct(data.data(), 0, 7, entry.data()));
    EXPECT_EQ(data.rec()[8], 0x99);
    EXPECT_EQ(data.rec()[207], 0x43);
    Buf tooBig(196, 200);
    ZebSetLastError(0);
    EXPECT_FALSE(ZebStructSetStruct(data.data(), 0, 7, tooBig.data()));
    EXPECT_EQ(ZebGetLastError(), 12u);
    // An element of the array through a position is out of reach (its
    // descriptor has no field 7).
    ZebSetLastError(0);
    EXPECT_FALSE(ZebStructGetStruct(
        data.data(), ZebStructGetPosition(data.data(), 0, 7, 2), 7, small.data()));
    EXPECT_EQ(ZebGetLastError(), 4u);
}

TEST(Records, MemoryHandlesStandForBuffers)
{
    // A value that is no memory handle ends the helper at once, with the last
    // error as it was.
    ZebSetLastError(33);
    EXPECT_EQ(ZebStructGetValue(reinterpret_cast<void *>(5), 0, 33), 0u);
    EXPECT_FALSE(ZebStructInit(reinterpret_cast<void *>(5), 195, 0, 0));
    EXPECT_EQ(ZebGetLastError(), 33u);
    uint32_t h = ZebAllocMem(0, ZebStructCalcSize(196, 0, 0));
    ASSERT_GE(h, 16u);
    void *mh = reinterpret_cast<void *>(uintptr_t(h));
    EXPECT_TRUE(ZebStructInit(mh, 196, 0, 0));
    EXPECT_TRUE(ZebStructSetValue(mh, 0, 61, 1234));
    EXPECT_EQ(ZebStructGetValue(mh, 0, 61), 1234u);
    // A header claiming more than the block holds is refused.
    ZebSetLastError(0);
    EXPECT_FALSE(ZebStructInit(mh, 196, 4, 0));
    EXPECT_EQ(ZebGetLastError(), 4u);
    EXPECT_TRUE(ZebFreeMem(h));
}

TEST(Records, EveryFieldOfTheTable)
{
    // id:type@offset for each row; S stands for the slot width (8 or 4), the
    // fields behind a slot move with it.
    const uint32_t S = kSlot;
    struct F {
        uint32_t id, type, offset;
    };
    struct Row {
        uint32_t type;
        std::vector<F> fields;
    } rows[] = {
        {194, {{33, 4, 0}, {91, 2, 4}, {85, 2, 6}, {65, 4, 8}, {58, 4, 12}}},
        {195, {{33, 4, 0}, {91, 2, 4}, {24, 2, 6}, {7, 196, 8}}},
        {196, {{33, 4, 0}, {64, 4, 4}, {73, 4, 8}, {61, 4, 12}, {62, 4, 16}}},
        {197, {{33, 4, 0}, {22, 2, 4}, {85, 2, 6}, {8, 203, 8}}},
        {199, {{96, 4, 0}, {36, 2, 4}}},
        {200, {{33, 4, 0}, {41, 4, 4}, {49, 36, 8}}},
        {203, {{94, 4, 0}, {81, 2, 4}, {85, 2, 6}}},
        {204, {{79, 2, 0}, {76, 2, 2}}},
        {205,
            {{33, 4, 0}, {50, 36, 4}, {39, 2, 4 + S}, {26, 2, 6 + S}, {25, 2, 8 + S},
                {21, 2, 10 + S}, {27, 2, 12 + S}, {86, 2, 14 + S}}},
        {206,
            {{6, 1, 0}, {10, 1, 8}, {11, 1, 9}, {16, 1, 10}, {82, 1, 12}, {23, 1, 14}, {20, 2, 16},
                {18, 2, 18}, {60, 4, 20}, {56, 4, 24}, {32, 2, 28}, {90, 2, 30}, {74, 2, 32},
                {31, 2, 34}, {89, 2, 36}, {13, 1, 38}, {98, 1, 39}, {1, 1, 44}, {72, 4, 60}}},
        {207,
            {{53, 1, 0}, {30, 2, 16}, {88, 2, 18}, {29, 2, 20}, {87, 2, 22}, {80, 2, 24},
                {97, 1, 26}, {63, 4, 28}, {71, 4, 32}, {69, 4, 36}, {17, 2, 40}, {75, 2, 42},
                {55, 4, 44}, {12, 1, 48}, {98, 1, 49}}},
        {209,
            {{91, 2, 0}, {101, 2, 2}, {102, 2, 4}, {103, 2, 6}, {104, 2, 8}, {105, 1, 10},
                {106, 1, 11}, {66, 4, 12}}},
    };
    for (const Row &r : rows) {
        const StructDescriptor &d = astdTable[r.type - 192];
        ASSERT_EQ(d.count, int32_t(r.fields.size())) << r.type;
        for (size_t i = 0; i < r.fields.size(); ++i) {
            EXPECT_EQ(d.fields[i].id, r.fields[i].id) << r.type << " field " << i;
            EXPECT_EQ(d.fields[i].type, r.fields[i].type) << r.type << " field " << i;
            EXPECT_EQ(d.fields[i].offset, r.fields[i].offset) << r.type << " field " << i;
        }
    }
}

TEST(Records, AnArgumentThatIsNoMemoryHandleEndsTheHelperFirst)
{
    // Whatever else is wrong with the call, a value in the handle range that is
    // no memory handle gives 0 at once and leaves the last error alone.
    uint32_t badHeader[4] = {191, 0, 0, 0};
    Buf d(200, 0, 16);
    char *none = reinterpret_cast<char *>(7);
    const uint32_t foreign = Pos(0, 201, 4);
    auto check = [&](const char *what, auto call) {
        ZebSetLastError(33);
        EXPECT_EQ(uint32_t(call()), 0u) << what;
        EXPECT_EQ(ZebGetLastError(), 33u) << what;
    };
    check("GetString", [&] { return ZebStructGetString(badHeader, 0, 49, none, 8); });
    check("GetString position", [&] { return ZebStructGetString(d.data(), foreign, 49, none, 8); });
    check("SetString", [&] { return ZebStructSetString(badHeader, 0, 49, none); });
    check("GetData", [&] { return ZebStructGetData(d.data(), foreign, 33, none, 8); });
    check("SetData", [&] { return ZebStructSetData(badHeader, 0, 33, none, 8); });
    check("GetStruct", [&] { return ZebStructGetStruct(d.data(), foreign, 33, none); });
    check("SetStruct", [&] { return ZebStructSetStruct(badHeader, 0, 33, none); });
}
