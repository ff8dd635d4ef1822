// INI profile values: texts, numbers, lists, byte values, whole topics.
#include "ini_helpers.h"

#include <cstring>

using vrn::IntList;
using vrn::StringBase;
using vrn::TextList;
using vrn::UIntList;

TEST(IniValues, KeysAreCaseSensitiveWithoutTrailingBlanks)
{
    // Blanks before the "=" are dropped from the key in the file, and trailing blanks from the key
    // asked for, so "Port " finds "Port".
    TextIni p("[General]\nPort = 22\nName\t= tab\n");
    EXPECT_EQ(Read(p, "Port"), "22");
    EXPECT_EQ(Read(p, "Port "), "22");
    EXPECT_EQ(Read(p, "port"), "");
    // A tab is part of the key, and the order stays consistent around it.
    EXPECT_EQ(Read(p, "Name\t"), "tab");
    // The stored key ends in a tab, so neither "Name" nor "Name ", which loses its blank, matches
    // it.
    EXPECT_EQ(Read(p, "Name"), "");
    EXPECT_EQ(Read(p, "Name "), "");
}

TEST(IniValues, WritingKeepsLinesInPlace)
{
    TextIni p("[General]\nPort = 22\nz=1\n[Other]\na=b\n");
    // An existing line keeps everything up to its "=" and gets the new value right behind it, so
    // "Port = 22" becomes "Port =23". A new key goes to the end of its own topic, not of the file.
    p.WriteString("Port", "23");
    p.WriteString("New", "v");
    // A key starting with ";" and an empty value gives a bare comment line without "=".
    p.WriteString(";comment", "");
    p.SetTopic("Third");
    p.WriteString("k", "x y");
    EXPECT_EQ(p.Text(),
        "[General]\nPort =23\nz=1\nNew=v\n;comment\n\n[Other]\na=b\n\n[Third]\nk=x y\n\n");
    EXPECT_TRUE(p.modified);
    // Save writes only while modified is set and then clears it, so the second call leaves the
    // count at 1.
    p.Save();
    EXPECT_FALSE(p.modified);
    EXPECT_EQ(p.writes, 1);
    p.Save();
    EXPECT_EQ(p.writes, 1);
}

TEST(IniValues, BadKeysAndValuesAreRefusedAndChangeNothing)
{
    TextIni p("[General]\na=1\n");
    const std::string before = p.Text();
    // The values would break out of their line or hold a zero byte. The keys are empty, contain
    // "=" or start with a bracket, blank or quote, and so would not read back as the same key.
    const std::pair<const char *, std::string> cases[] = {
        {"a", "1\n[Evil]\nx=2"},
        {"a", std::string("x\0y", 3)},
        {"a", "x\ry"},
        {"", "v"},
        {"[Evil]", "v"},
        {"k=j", "v"},
        {" k", "v"},
        {"\"k", "v"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ThrownNumber([&] { p.WriteString(c.first, c.second); }), 1146) << c.first;
    }
    // One bad entry refuses the whole batch: b=2 comes first and is fine, but must not be written
    // either.
    EXPECT_EQ(ThrownNumber([&] { p.WriteValues("b=2;c=x\ny", ';'); }), 1146);
    EXPECT_EQ(ThrownNumber([&] { p.WriteValueList(TextList {"b=2", "c=\n"}); }), 1146);
    EXPECT_EQ(p.Text(), before);
    EXPECT_FALSE(p.modified);
}

TEST(IniValues, Numbers)
{
    // Only the any-base call honours prefixes: 010 is 8 there and 10 in ReadUInt. Leading blanks
    // are skipped and reading stops at the first non-digit, so "  7z" gives 7 and "x12" gives 0,
    // the same as a missing key.
    TextIni p("[General]\nhex=0x10\noct=010\nneg=-5\nbad=x12\nlead=  7z\n");
    EXPECT_EQ(p.ReadUIntAnyBase("hex"), 16u);
    EXPECT_EQ(p.ReadUIntAnyBase("oct"), 8u);
    EXPECT_EQ(p.ReadUInt("oct"), 10u);
    EXPECT_EQ(p.ReadInt("neg"), -5);
    EXPECT_EQ(p.ReadInt("bad"), 0);
    EXPECT_EQ(p.ReadUInt("lead"), 7u);
    EXPECT_EQ(p.ReadUInt("missing"), 0u);

    // WriteInt stores the value as an unsigned 32-bit number, so -1 does not come back as -1,
    // although a "-5" already in the file reads as -5.
    p.WriteInt("i", -1);
    EXPECT_EQ(Read(p, "i"), "4294967295");
    EXPECT_EQ(p.ReadInt("i"), 4294967295LL);
    p.WriteUInt("u", 4000000000u);
    p.WriteULong("l", 18446744073709551615ULL);
    EXPECT_EQ(Read(p, "u"), "4000000000");
    EXPECT_EQ(p.ReadUInt("l"), 18446744073709551615ULL);
}

TEST(IniValues, NumberLists)
{
    // Comma and semicolon both separate. An empty entry ends the list, so "1,,2" gives only 1,
    // while a text that is no number counts as 0.
    const std::pair<const char *, IntList> reads[] = {
        {"1,2;3", {1, 2, 3}},
        {"1,,2", {1}},
        {"", {}},
        {"x", {0}},
        {"4,-5,", {4, -5}},
    };
    for (const auto &c : reads) {
        TextIni p(std::string("[General]\nk=") + c.first + "\n");
        // The 99 must vanish in every case, also for the empty value.
        IntList out {99};
        p.ReadIntList("k", out);
        EXPECT_EQ(out, c.second) << c.first;
    }
    TextIni p;
    p.WriteIntList("e", IntList {});
    // Entries keep their low 32 bits with the sign: 0x100000005 becomes 5 and -1 stays -1, unlike
    // in WriteInt. The unsigned list keeps all 64 bits.
    p.WriteIntList("s", IntList {-1, 2, 0x100000005LL});
    p.WriteUIntList("u", UIntList {18446744073709551615ULL, 0});
    EXPECT_EQ(p.Text(), "[General]\ne=\ns=-1,2,5\nu=18446744073709551615,0\n\n");
    UIntList u;
    p.ReadUIntList("u", u);
    EXPECT_EQ(u, (UIntList {18446744073709551615ULL, 0}));
}

TEST(IniValues, NumberedListDefaultsOfTheInterface)
{
    TextIni p;
    // The qualified calls bypass the override and run the base version, which stores one numbered
    // key per entry. The second, shorter list must also remove n3, or reading would find an old
    // third number.
    p.ProfilingImpl::WriteIntList("n", IntList {1, 2, 3});
    p.ProfilingImpl::WriteIntList("n", IntList {7, -1});
    EXPECT_EQ(p.Text(), "[General]\nn1=7\nn2=4294967295\n\n");
    IntList out;
    p.ProfilingImpl::ReadIntList("n", out);
    EXPECT_EQ(out, (IntList {7, 4294967295LL}));
}

TEST(IniValues, ByteValues)
{
    TextIni p("[General]\nlow=0aff\nbad=0G\nodd=ABC\n");
    const unsigned char bytes[] = {0x0A, 0xFF};
    // Bytes are written as upper-case digits, and lower-case ones are accepted when reading.
    p.SetBinary("b", bytes, 2);
    EXPECT_EQ(Read(p, "b"), "0AFF");

    unsigned char buffer[4] = {0, 0, 0, 0};
    std::size_t count = 99;
    p.GetBinary("low", buffer, sizeof buffer, &count);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(buffer[0], 0x0A);
    EXPECT_EQ(buffer[1], 0xFF);

    EXPECT_EQ(ThrownNumber([&] { p.GetBinary("bad", buffer, sizeof buffer, nullptr); }), 1142);
    std::memset(buffer, 0, sizeof buffer);
    // With room for one byte, reading stops after "AB" and never gets to the lone "C". With room
    // for two, as below, the same value throws.
    p.GetBinary("odd", buffer, 1, &count);
    EXPECT_EQ(buffer[0], 0xAB);
    EXPECT_EQ(count, 1u);
    // Caught by hand because the key and the text carried by the exception are checked as well as
    // its number.
    try {
        p.GetBinary("odd", buffer, 2, &count);
        ADD_FAILURE() << "odd digit count accepted";
    } catch (const vrn::Exception &e) {
        EXPECT_EQ(e.GetCode(), 1142);
        EXPECT_EQ(e.argument1, "odd");
        EXPECT_EQ(e.argument2, "ABC");
    }
}

TEST(IniValues, ExistenceAndDeletion)
{
    TextIni p("[General]\nPort = 22\nPort=23\nx=1\n");
    // x exists in General, but a missing topic does not fall back to it.
    p.SetTopic("Missing");
    EXPECT_FALSE(p.ValueExists("x"));
    EXPECT_FALSE(p.TopicExists());
    p.SetTopic("General");
    EXPECT_TRUE(p.ValueExists("Port "));
    // Port stands on two lines, yet the result is 1: it counts the key, and both lines go.
    EXPECT_EQ(p.DeleteValue("Port"), 1u);
    EXPECT_EQ(p.DeleteValue("Port"), 0u);
    // No line of the key is left behind to read back as an empty value.
    EXPECT_EQ(p.Text(), "[General]\nx=1\n\n");
}

TEST(IniValues, WriteValuesReplacesTheTopic)
{
    TextIni p("[T]\nold=1\n[T\\Sub]\ns=1\n[U]\nu=1\n");
    p.SetTopic("T");
    // The old topic is removed together with T\Sub and written anew at the end, behind [U]. T
    // stays selected, whereas DeleteTopic leaves no name.
    p.WriteValues("a=1;b=2", ';');
    EXPECT_EQ(p.Text(), "[U]\nu=1\n\n[T]\na=1\nb=2\n\n");
    EXPECT_EQ(p.GetTopic(), "T");
    // An empty text removes the topic and writes nothing in its place, not even a header.
    p.WriteValues("", ';');
    EXPECT_EQ(p.Text(), "[U]\nu=1\n\n");
}

TEST(IniValues, ValueListsAndTopicTexts)
{
    TextIni p("[General]\n;only\n");
    StringBase<char> text("stale");
    p.ReadValues(text, '\n');
    EXPECT_EQ(text, "");

    TextIni q("[General]\na=1\n;c\n");
    // Unlike WriteValues, this adds to the topic. The value of "b=1=2" ends at the second "=", "c"
    // gets an empty value, and the entry without a key is dropped.
    q.WriteValueList(TextList {"b=1=2", "c", "=skipped"});
    EXPECT_EQ(q.Text(), "[General]\na=1\n;c\nb=1\nc=\n\n");
    // Comment lines are left out here, while ReadValueList below includes them. Each entry ends
    // with the separator, and one more closes the text.
    q.ReadValues(text, '|');
    EXPECT_EQ(text, "a=1|b=1|c=||");
    TextList list;
    q.ReadValueList(list);
    EXPECT_EQ(list, (TextList {"a=1", ";c", "b=1", "c="}));
}

TEST(IniValues, MemoryBufferKeepsPendingChangesAcrossWriteValues)
{
    std::unique_ptr<vrn::ProfilingImpl> impl(vrn::ProfilingImpl::Create(4));
    auto &m = static_cast<vrn::ProfilingIniMemBuff &>(*impl);
    const char text[] = "[A]\nx=1"; // no line end at the end
    // The size leaves out the literal's terminating zero.
    EXPECT_TRUE(m.LoadFromMemory(text, sizeof text - 1));
    m.SetTopic("A");
    m.WriteString("y", "2");
    m.SetTopic("B");
    // y is still pending when this list is written to another topic. The call puts both into the
    // buffer, which is why modified is false afterwards and y is still readable.
    m.WriteValueList(TextList {"p=1", "q=2"});
    EXPECT_FALSE(m.modified);
    m.SetTopic("A");
    EXPECT_EQ(Read(m, "y"), "2");
    m.SetTopic("B");
    EXPECT_EQ(Read(m, "q"), "2");
    StringBase<char> out;
    m.ReadValues(out, ';');
    // No extra separator at the end here, unlike the same call on TextIni.
    EXPECT_EQ(out, "p=1;q=2;");
    m.GetText(out);
    EXPECT_EQ(out, "[A]\nx=1\ny=2\n\n[B]\np=1\nq=2\n\n\n");
}

TEST(IniValues, LoadFromMemoryReplacesTheCurrentTopic)
{
    TextIni p("[General]\nold=1\n[K]\nk=1\n");
    // The block is not INI text but entries that each end in a zero byte; the size drops only the
    // zero the compiler adds. They replace the lines of General, the default topic, which moves to
    // the end.
    const char block[] = "a=1\0b=2\0";
    EXPECT_FALSE(p.LoadFromMemory(block, sizeof block - 1));
    EXPECT_EQ(p.Text(), "[K]\nk=1\n\n[General]\na=1\nb=2\n\n");
}
