// The cached profile reader: what the compiler keeps, what makes a file not
// cacheable, and the three kinds of lookup.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "inireader.h"
#include "common/scratch.h"

namespace {

class IniReader : public ::testing::Test {
protected:
    void SetUp() override { ze::DropIniCache(); }
    void TearDown() override { ze::DropIniCache(); }
    void Write(const std::string &text)
    {
        ze::DropIniCache();
        file_.Write(text);
    }
    // Reads a value with a roomy destination; the default is "<def>".
    std::string Get(const char *section, const char *key, std::size_t size = 512)
    {
        std::string buf(size, '\x7F');
        std::size_t n = ze::ReadIniString(section, key, "<def>", &buf[0], size, path_.c_str());
        EXPECT_EQ(n, std::string(buf.c_str()).size());
        return buf.c_str();
    }
    std::string List(const char *section, std::size_t size, std::size_t *result)
    {
        std::string buf(size, '\x7F');
        *result = ze::ReadIniString(section, nullptr, "<def>", &buf[0], size, path_.c_str());
        return buf.substr(0, *result);
    }
    testcommon::ScratchFile file_ {"zesys_unit"};
    const std::string &path_ = file_.path();
};

TEST_F(IniReader, KeysValuesAndSections)
{
    Write("[Driver]\n"
          "SubSystem = ZeNet , kernel  \n"
          "Quoted=\"KERNEL\"\n"
          "OneQuote=\"\n"
          "Empty=\n"
          "NoEquals\n"
          "  Indented  =   v  \n"
          "; comment=1\n"
          "[General] trailing text\n"
          "Name=first\n"
          "[driver]\n"
          "Second=found\n"
          "SubSystem=shadowed\n");
    EXPECT_EQ(Get("Driver", "SubSystem"), "ZeNet , kernel");
    EXPECT_EQ(Get("DRIVER", "subsystem"), "ZeNet , kernel");
    EXPECT_EQ(Get("Driver", "Quoted"), "KERNEL");
    EXPECT_EQ(Get("Driver", "OneQuote"), "\"");
    EXPECT_EQ(Get("Driver", "Empty"), "");
    EXPECT_EQ(Get("Driver", "NoEquals"), "");
    EXPECT_EQ(Get("Driver", "Indented"), "v");
    EXPECT_EQ(Get("Driver", "; comment"), "<def>");
    EXPECT_EQ(Get("General", "Name"), "first");
    // A second section of the same name is searched after the first.
    EXPECT_EQ(Get("Driver", "Second"), "found");
    EXPECT_EQ(Get("Driver", "Missing"), "<def>");
    EXPECT_EQ(Get("Nowhere", "Name"), "<def>");
}

TEST_F(IniReader, ValuesAndDefaultsAreCut)
{
    Write("[S]\nK=ABCDEFG\n");
    char buf[8] = "zzzzzzz";
    EXPECT_EQ(ze::ReadIniString("S", "K", "", buf, 5, path_.c_str()), 4u);
    EXPECT_STREQ(buf, "ABCD");
    EXPECT_EQ(ze::ReadIniString("S", "X", "0123456789", buf, 3, path_.c_str()), 2u);
    EXPECT_STREQ(buf, "01");
    EXPECT_EQ(ze::ReadIniString("S", "K", "", buf, 1, path_.c_str()), 0u);
    EXPECT_STREQ(buf, "");
    // A size of 0 writes nothing at all.
    buf[0] = 'q';
    EXPECT_EQ(ze::ReadIniString("S", "K", "", buf, 0, path_.c_str()), 0u);
    EXPECT_EQ(buf[0], 'q');
    EXPECT_EQ(ze::ReadIniString("S", "K", "", nullptr, 10, path_.c_str()), 0u);
}

TEST_F(IniReader, SectionListNeedsOneByteMore)
{
    Write("[ab]\n[cd]\nk=v\n");
    std::size_t n = 0;
    EXPECT_EQ(List(nullptr, 64, &n), std::string("ab\0cd\0\0", 7));
    EXPECT_EQ(n, 7u);
    // "ab" NUL and one more byte fit into 4; "cd" then does not.
    EXPECT_EQ(List(nullptr, 6, &n), std::string("ab\0\0", 4));
    EXPECT_EQ(List(nullptr, 7, &n), std::string("ab\0cd\0\0", 7));
    EXPECT_EQ(List(nullptr, 3, &n), std::string("\0", 1));
    EXPECT_EQ(List(nullptr, 4, &n), std::string("ab\0\0", 4));
}

TEST_F(IniReader, KeyListFitsExactly)
{
    Write("[S]\nab=1\ncd=2\n[S]\nef=3\n");
    std::size_t n = 0;
    EXPECT_EQ(List("s", 64, &n), std::string("ab\0cd\0\0", 7));
    // Key and NUL only need to fit; the final NUL follows when room is left.
    EXPECT_EQ(List("S", 6, &n), std::string("ab\0cd\0", 6));
    EXPECT_EQ(List("S", 5, &n), std::string("ab\0\0", 4));
    EXPECT_EQ(List("S", 3, &n), std::string("ab\0", 3));
    EXPECT_EQ(List("Other", 64, &n), "<def>");
    EXPECT_EQ(n, 5u);
}

TEST_F(IniReader, EmptyKeyLinesAreSkippedNotTheEnd)
{
    Write("[S]\n=lost?\nafter=yes\n[T]\nk=v\n");
    EXPECT_EQ(Get("S", "after"), "yes");
    EXPECT_EQ(Get("T", "k"), "v");
    EXPECT_EQ(Get("S", ""), "<def>");
}

TEST_F(IniReader, ManyShortLinesDoNotOutgrowTheCache)
{
    // Each "k" LF compiles to more than its two bytes in a flat form.
    std::string text = "[S]\n";
    for (int i = 0; i < 20000; ++i)
        text += "k\n";
    text += "last=v";
    ASSERT_LE(text.size(), ze::kMaxProfileSize);
    Write(text);
    EXPECT_EQ(Get("S", "last"), "v");
}

TEST_F(IniReader, NotCacheableFilesGiveDefaults)
{
    const std::string sections = "[S]\nk=v\n";
    const std::string cases[] = {
        "k=v\n[S]\nk=v\n",                                       // a key line first
        "\xEF\xBB\xBF" + sections,                               // a byte order mark
        "\t" + sections,                                         // a tab first
        "=v\n" + sections,                                       // an empty key first
        "[" + std::string(255, 'n') + "]\n" + sections,          // a 255-character name
        sections + "x=" + std::string(256, 'v') + "\n",          // a 256-character value
        sections + std::string(256, 'k') + "=1\n",               // a 256-character key
        sections + "k=" + std::string(ze::kMaxProfileSize, 'v'), // too large
        "",                                                      // empty
    };
    for (const std::string &text : cases) {
        Write(text);
        EXPECT_EQ(Get("S", "k"), "<def>") << text.substr(0, 20);
        std::size_t n = 0;
        EXPECT_EQ(List(nullptr, 64, &n), "<def>");
    }
    ze::DropIniCache();
    EXPECT_EQ(
        ze::ReadIniString("S", "k", "d", &std::string(8, ' ')[0], 8, "/nonexistent/x.ini"), 1u);
}

TEST_F(IniReader, LimitsThatStillCache)
{
    Write("  [" + std::string(254, 'n') + "]\nk=" + std::string(255, 'v') + "\nq=\"" +
        std::string(254, 'w') + "\"\n");
    EXPECT_EQ(Get(std::string(254, 'n').c_str(), "k"), std::string(255, 'v'));
    EXPECT_EQ(Get(std::string(254, 'n').c_str(), "q"), std::string(254, 'w'));
    // A leading empty line is a blank line, not a key line.
    Write("\n[S]\nk=v\n");
    EXPECT_EQ(Get("S", "k"), "v");
    Write("; first\nk=v\n[S]\nk=w\n");
    EXPECT_EQ(Get("S", "k"), "w");
    // A carriage return opens a comment too (later lines skip it as white space).
    Write("\rk=v\n[S]\nk=x\r\n");
    EXPECT_EQ(Get("S", "k"), "x");
}

TEST_F(IniReader, CacheIsKeptUntilDropped)
{
    Write("[S]\nk=old\n");
    EXPECT_EQ(Get("S", "k"), "old");
    file_.Write("[S]\nk=new\n");
    EXPECT_EQ(Get("S", "k"), "old");
    char buf[16];
    EXPECT_EQ(ze::ReadIniString("S", "k", "", buf, sizeof buf, "/nonexistent"), 3u);
    ze::DropIniCache();
    EXPECT_EQ(Get("S", "k"), "new");
}

} // namespace
