// INI profile files: the format as read and written, loading, saving, the factory.
#include "ini_helpers.h"

#include "common/scratch.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using vrn::FileString;
using vrn::ProfilingImpl;
using vrn::ProfilingIni;
using vrn::StringBase;

namespace {

class IniFile : public ::testing::Test {
protected:
    std::string At(const std::string &name) const { return scratch.Path(name); }
    static void Put(const std::string &path, const std::string &bytes)
    {
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before the caller goes on. Binary mode keeps carriage returns, NUL bytes and
        // encoding marks as given.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Reads the file byte for byte; one that cannot be opened gives an empty string.
    static std::string Get(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The names in the scratch folder or a folder below it, in order; hidden
    // ones too when asked.
    std::vector<std::string> Entries(const std::string &sub = "", bool hidden = false) const
    {
        return FolderNames(sub.empty() ? dir : At(sub), hidden);
    }
    // Loads the file, makes a change that keeps the text and saves.
    void Resave(const std::string &path)
    {
        ProfilingIni p;
        p.Load(FileString(path.c_str()));
        // Save writes nothing for an unmodified profile, so the flag is set by hand to force the
        // text out in its written form.
        p.modified = true;
        p.Save();
    }
    testcommon::ScratchFolder scratch {"ini_file_test"};
    const std::string dir = scratch.path();
};

} // namespace

TEST_F(IniFile, WrittenFormAfterAChange)
{
    // Each pair holds a file and its form after a save. Blank lines go, and one is written after
    // each topic. Blanks around a line are cut, but those around "=" stay. A topic without lines
    // disappears, lines before the first header join the first topic, and text behind "]" is
    // dropped while blanks inside the brackets are kept. "[A]" and "[a]" are one topic: the first
    // spelling stays, with the lines of the later block. The last pair gives its lengths because a
    // plain literal would end at the NUL.
    const std::pair<std::string, std::string> cases[] = {
        {"[A]\r\nx=1\r\n[B]\r\ny = 2\r\n;note\r\n", "[A]\nx=1\n\n[B]\ny = 2\n;note\n\n"},
        {"\n\n[A]  \n\t x = 1 \t\n\n\ny=2\n", "[A]\nx = 1\ny=2\n\n"},
        {"[A]\nx=1\n[Empty]\n", "[A]\nx=1\n\n"},
        {"before=1\n[A]\nx=1\n", "[A]\nbefore=1\nx=1\n\n"},
        {"[A]\n\"a=b\"\nk=v=w\n[ B ]junk\nz\n", "[A]\n\"a=b\"\nk=v=w\n\n[ B ]\nz\n\n"},
        {"[A]\nx=1\n[a]\ny=2\n", "[A]\ny=2\n\n"},
        {"[A]\n=x\nk=1\n", "[A]\n=x\nk=1\n\n"},
        // Lines of no topic are kept, behind an empty header.
        {"loose=1\n", "[]\nloose=1\n\n"},
        {"[A]\nx=1\n[]\nl=2\n", "[A]\nx=1\n\n[]\nl=2\n\n"},
        {std::string("[A]\nx=a\0b\ny=2\n", 14), std::string("[A]\nx=a\0b\ny=2\n\n", 15)},
    };
    for (const auto &c : cases) {
        Put(At("p.ini"), c.first);
        Resave(At("p.ini"));
        EXPECT_EQ(Get(At("p.ini")), c.second) << c.first;
        // Saving the written form again must change nothing; otherwise blank lines, for example,
        // could pile up with each save.
        Resave(At("p.ini"));
        EXPECT_EQ(Get(At("p.ini")), c.second) << "second save of " << c.first;
    }
}

TEST_F(IniFile, LookupsOfTheParsedText)
{
    Put(At("p.ini"), "[A]\n\"a=b\"\nk=v=w\n");
    ProfilingIni p;
    p.Load(FileString(At("p.ini").c_str()));
    p.SetTopic("A");
    // The first "=" ends the key, so the value keeps the second one.
    EXPECT_EQ(Read(p, "k"), "v=w");
    // An "=" inside quotes does not split the line. The whole of "a=b", quotes included, is the
    // key, and the part before the sign is not.
    EXPECT_EQ(Read(p, "\"a"), "");
    EXPECT_TRUE(p.ValueExists("\"a=b\""));
}

TEST_F(IniFile, Encodings)
{
    const std::string utf8 = "[T]\nname=Gr\xC3\xBC\xC3\x9F\xF0\x9F\x94\x91\n";
    // Writes each 16-bit unit as two bytes in the order asked for: "[" (0x5B) becomes 5B 00 with
    // the low byte first and 00 5B otherwise.
    auto utf16 = [](const std::u16string &text, bool lowFirst) {
        std::string bytes;
        for (char16_t c : text) {
            const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
            bytes += lowFirst ? lo : hi;
            bytes += lowFirst ? hi : lo;
        }
        return bytes;
    };
    // The last character of the name lies above U+FFFF, so it takes two units in UTF-16 and four
    // bytes in UTF-8. This checks that a pair is joined into one character.
    const std::u16string text = u"[T]\nname=Gr\u00FC\u00DF\U0001F511\n";
    // The first three start with a byte order mark; the last two have none, so their encoding must
    // be told from the text itself.
    const std::string cases[] = {
        "\xEF\xBB\xBF" + utf8, "\xFF\xFE" + utf16(text, true), "\xFE\xFF" + utf16(text, false),
        utf16(text, true), utf16(text, false) + "x", // a trailing odd byte does not count
    };
    for (const std::string &bytes : cases) {
        Put(At("e.ini"), bytes);
        ProfilingIni p;
        p.Load(FileString(At("e.ini").c_str()));
        p.SetTopic("T");
        EXPECT_EQ(Read(p, "name"), "Gr\xC3\xBC\xC3\x9F\xF0\x9F\x94\x91");
        p.modified = true;
        p.Save();
        // Whatever the encoding read, the save writes UTF-8 without a mark.
        EXPECT_EQ(Get(At("e.ini")), "[T]\nname=Gr\xC3\xBC\xC3\x9F\xF0\x9F\x94\x91\n\n");
    }
    // One broken unit spoils nothing but its own character.
    const std::u16string broken = u"[T]\nk=a\xD800z\n";
    // The lone unit D800 becomes U+FFFD, the bytes EF BF BD, and the "z" behind it survives.
    // DecodeText is the lenient way; loading a file with such a unit throws, as a later test
    // shows.
    EXPECT_EQ(
        ProfilingIni::DecodeText("\xFF\xFE" + utf16(broken, true)), "[T]\nk=a\xEF\xBF\xBDz\n");
    EXPECT_EQ(ProfilingIni::DecodeText("a"), "a");
    EXPECT_EQ(ProfilingIni::DecodeText(""), "");
}

TEST_F(IniFile, MissingEmptyAndOversizedFiles)
{
    ProfilingIni p;
    p.Load(FileString(At("new.ini").c_str()));
    struct stat st;
    // Loading a path that does not exist creates an empty file there.
    ASSERT_EQ(stat(At("new.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_TRUE(p.topics.empty());

    // More than the limit is not read, and the profile refuses to replace it.
    const std::string big = At("big.ini");
    {
        const int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        // The file begins with a valid topic, so a load that read even its start would leave
        // topics behind.
        ASSERT_EQ(pwrite(fd, "[A]\nx=1\n", 8, 0), 8);
        // Growing the file this way sets its size one byte over the limit without writing all that
        // data.
        ASSERT_EQ(ftruncate(fd, ProfilingIni::MaxFileSize + 1), 0);
        close(fd);
    }
    ProfilingIni b;
    b.Load(FileString(big.c_str()));
    EXPECT_TRUE(b.topics.empty());
    b.WriteString("y", "2");
    try {
        b.Save();
        ADD_FAILURE() << "an unread file was replaced";
    } catch (const vrn::FileException &e) {
        EXPECT_EQ(e.GetCode(), 1009);
        EXPECT_EQ(e.fileName, big);
    }
    // The refused save keeps the change marked as unsaved.
    EXPECT_TRUE(b.modified);
    ASSERT_EQ(stat(big.c_str(), &st), 0);
    EXPECT_EQ(static_cast<unsigned long>(st.st_size), ProfilingIni::MaxFileSize + 1);
}

TEST_F(IniFile, SaveOnlyWhenChangedAndWithoutLeftovers)
{
    Put(At("p.ini"), "[A]\nx=1\n");
    ProfilingIni p;
    p.Load(FileString(At("p.ini").c_str()));
    // The file is changed behind the profile's back. If Save wrote without a pending change, this
    // text would be lost.
    Put(At("p.ini"), "changed outside");
    EXPECT_TRUE(p.Save());
    EXPECT_EQ(Get(At("p.ini")), "changed outside");

    chmod(At("p.ini").c_str(), 0640);
    p.SetTopic("A");
    p.WriteString("x", "2");
    EXPECT_TRUE(p.Save());
    // Save builds the text from what was loaded and changed in memory; it does not merge in what
    // the file holds by now.
    EXPECT_EQ(Get(At("p.ini")), "[A]\nx=2\n\n");
    EXPECT_EQ(Entries(), std::vector<std::string> {"p.ini"});
    struct stat st;
    ASSERT_EQ(stat(At("p.ini").c_str(), &st), 0);
    // The file's permission bits survive the save: 0640 is not a mode a newly made file would get
    // by chance.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(IniFile, SaveThroughASymbolicLinkKeepsTheLink)
{
    Put(At("real.ini"), "[A]\nx=1\n");
    ASSERT_EQ(symlink(At("real.ini").c_str(), At("link.ini").c_str()), 0);
    ProfilingIni p;
    p.Load(FileString(At("link.ini").c_str()));
    p.SetTopic("A");
    p.WriteString("x", "2");
    p.Save();
    struct stat st;
    // lstat looks at the link itself, where stat would follow it. Renaming a new file onto the
    // link's name would have left a regular file here.
    ASSERT_EQ(lstat(At("link.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(Get(At("real.ini")), "[A]\nx=2\n\n");
}

TEST_F(IniFile, FailedSaveKeepsTheChanges)
{
    const std::string folder = At("sub");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    Put(folder + "/p.ini", "[A]\nx=1\n");
    ProfilingIni p;
    p.Load(FileString((folder + "/p.ini").c_str()));
    p.SetTopic("A");
    p.WriteString("x", "2");
    testcommon::RemoveTree(folder);
    // With the folder gone the save cannot make its file and must throw; the flag checked next has
    // to stay set for a later try.
    EXPECT_EQ(ThrownNumber([&] { p.Save(); }), 1006);
    EXPECT_TRUE(p.modified);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    // The second save needs no new WriteString, because the profile still holds the change.
    p.Save();
    EXPECT_EQ(Get(folder + "/p.ini"), "[A]\nx=2\n\n");
}

// Anything but a regular file is looked at without blocking and neither read
// nor replaced.
TEST_F(IniFile, AFifoOrADeviceIsNeitherReadNorReplaced)
{
    const std::string fifo = At("fifo.ini");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    for (const std::string &path : {fifo, std::string("/dev/null")}) {
        const int code = InChild([&] {
            ProfilingIni p;
            p.Load(FileString(path.c_str()));
            p.WriteString("x", "1");
            // Load itself reports nothing; the refusal comes with Save, under the same number as
            // for an oversized file, and the change stays pending.
            return ThrownNumber([&] { p.Save(); }) == 1009 && p.modified ? 0 : 1;
        });
        EXPECT_EQ(code, 0) << path;
    }
    struct stat st;
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A UTF-16 file that does not convert (a lone surrogate) is reported, and
// never saved over with replacement characters.
TEST_F(IniFile, UndecodableUtf16IsReportedAndKept)
{
    // In low-byte-first order the bytes 00 D8 are the unit D800, the first half of a pair, but a
    // line end follows instead of the second half.
    const char utf16[] = "\xFF\xFE[\0T\0]\0\n\0k\0=\0\x00\xD8\n\0";
    // The length is given because the text is full of NUL bytes; the 1 taken off is the literal's
    // own terminator.
    const std::string bytes(utf16, sizeof utf16 - 1);
    Put(At("u.ini"), bytes);
    ProfilingIni p;
    try {
        p.Load(FileString(At("u.ini").c_str()));
        ADD_FAILURE() << "no exception";
    } catch (const vrn::FileException &e) {
        EXPECT_EQ(e.GetCode(), 1009);
        EXPECT_EQ(e.systemError, EILSEQ);
        EXPECT_EQ(e.fileName, At("u.ini"));
    }
    p.SetTopic("T");
    p.WriteString("k", "v");
    // The profile stays usable after the failed load, but it still refuses to save over a file it
    // could not read, even with a new value set.
    EXPECT_EQ(ThrownNumber([&] { p.Save(); }), 1009);
    EXPECT_EQ(Get(At("u.ini")), bytes);
}

TEST_F(IniFile, AFolderIsNeitherReadNorReplaced)
{
    ASSERT_EQ(mkdir(At("f.ini").c_str(), 0755), 0);
    ProfilingIni p;
    p.Load(FileString(At("f.ini").c_str()));
    p.WriteString("x", "1");
    // Only some error is required here, not a particular number.
    EXPECT_NE(ThrownNumber([&] { p.Save(); }), 0);
    struct stat st;
    ASSERT_EQ(stat(At("f.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(IniFile, WithoutAPath)
{
    ProfilingIni p;
    // With nothing changed there is nothing to write, so a missing path is no error yet.
    EXPECT_TRUE(p.Save());
    p.WriteString("x", "1");
    StringBase<char> text;
    p.GetText(text);
    // A value written before any SetTopic goes into the topic "General".
    EXPECT_EQ(text, "[General]\nx=1\n\n");
    EXPECT_EQ(ThrownNumber([&] { p.Save(); }), 1016);
}

TEST_F(IniFile, Factory)
{
    for (int mode : {1, 2, 6, -1}) {
        try {
            // The delete matters only if Create returns after all; normally the exception comes
            // first.
            delete ProfilingImpl::Create(mode);
            ADD_FAILURE() << mode;
        } catch (const vrn::Exception &e) {
            EXPECT_EQ(e.GetCode(), 1000);
            EXPECT_EQ(e.argument1, "Invalid profiling mode!");
        }
    }
    // These modes all give a ProfilingIni. Mode 3 also turns on path building, and mode 4 gives
    // the memory variant, which derives from it.
    for (int mode : {0, 3, 4, 5}) {
        std::unique_ptr<ProfilingImpl> p(ProfilingImpl::Create(mode));
        auto *ini = dynamic_cast<ProfilingIni *>(p.get());
        ASSERT_NE(ini, nullptr);
        EXPECT_EQ(ini->pathBuilding, mode == 3);
        EXPECT_EQ(dynamic_cast<vrn::ProfilingIniMemBuff *>(p.get()) != nullptr, mode == 4);
        EXPECT_EQ(p->versionKey, "CurrentVersion");
        EXPECT_EQ(p->vendorKey, "DROV-WERKE");
    }
    std::unique_ptr<ProfilingImpl> p(ProfilingImpl::Create(0));
    p->SetVersion(6, 40);
    // Both numbers are written with two digits, so 6 and 40 become "06.40".
    EXPECT_EQ(p->versionKey, "06.40");
    EXPECT_EQ(p->defaultVersion, "06.40");
}

TEST_F(IniFile, PathBuilding)
{
    std::unique_ptr<ProfilingImpl> off(ProfilingImpl::Create(0));
    off->SetProductFolder("SELVANE");
    off->SetProfileName("Workbay");
    // Without path building the names do not touch the path.
    EXPECT_EQ(off->path, "");

    std::unique_ptr<ProfilingImpl> on(ProfilingImpl::Create(3));
    {
        testcommon::ScopedEnv root("VRN_PROFILE_ROOT", nullptr);
        on->SetProductFolder("SELVANE");
        EXPECT_EQ(on->path, "/etc/drov/SELVANE");
    }

    ASSERT_EQ(mkdir(At("SELVANE").c_str(), 0755), 0);
    {
        // The root is needed only while the product folder is set. The variable's scope ends
        // before SetProfileName, which works from the path already built.
        testcommon::ScopedEnv root("VRN_PROFILE_ROOT", (dir + "/").c_str());
        on->SetProductFolder("SELVANE");
    }
    on->SetProfileName("Workbay");
    EXPECT_EQ(on->path, At("SELVANE/Workbay.ini"));
    EXPECT_EQ(Get(At("SELVANE/Workbay.ini")), "");

    // Each profile name is joined onto the product folder.
    on->SetProfileName("Other");
    // "Other" takes the place of "Workbay.ini" instead of being added behind it.
    EXPECT_EQ(on->path, At("SELVANE/Other.ini"));
}

// Product and profile names stay inside the root: a name that is a path, or
// "." or "..", or an empty profile name, is refused and nothing is created.
TEST_F(IniFile, NamesThatLeaveTheRootAreRefused)
{
    ASSERT_EQ(mkdir(At("a").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(At("a/root").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(At("a/root/P").c_str(), 0755), 0);
    setenv("VRN_PROFILE_ROOT", (At("a/root") + "/").c_str(), 1);
    const std::string bad[] = {"..", ".", "../../escaped", "x/y", "/abs", std::string("n\0ul", 4)};
    for (const std::string &name : bad) {
        std::unique_ptr<ProfilingImpl> product(ProfilingImpl::Create(3));
        EXPECT_EQ(ThrownNumber([&] { product->SetProductFolder(name); }), 1016) << name;
        std::unique_ptr<ProfilingImpl> profile(ProfilingImpl::Create(3));
        profile->SetProductFolder("P");
        EXPECT_EQ(ThrownNumber([&] { profile->SetProfileName(name); }), 1016) << name;
    }
    // An empty profile name would name the file beside the product folder.
    std::unique_ptr<ProfilingImpl> profile(ProfilingImpl::Create(3));
    profile->SetProductFolder("P");
    EXPECT_EQ(ThrownNumber([&] { profile->SetProfileName(""); }), 1016);
    unsetenv("VRN_PROFILE_ROOT");
    EXPECT_EQ(Entries("", true), std::vector<std::string> {"a"});
    EXPECT_EQ(Entries("a", true), std::vector<std::string> {"root"});
    EXPECT_EQ(Entries("a/root", true), std::vector<std::string> {"P"});
    EXPECT_EQ(Entries("a/root/P", true), std::vector<std::string> {});
}

TEST_F(IniFile, LoadFromMemoryOfTheBufferVariant)
{
    std::unique_ptr<ProfilingImpl> p(ProfilingImpl::Create(4));
    const char bytes[] = "\xEF\xBB\xBF[A]\r\nx=1\r\n";
    EXPECT_TRUE(p->LoadFromMemory(bytes, sizeof bytes - 1));
    p->SetTopic("A");
    EXPECT_EQ(Read(*p, "x"), "1");
    p->WriteString("y", "2");
    StringBase<char> text;
    p->GetText(text);
    // The text is still the loaded one, without its mark but with its line ends; "y=2" is not in
    // it until Save has built the text anew.
    EXPECT_EQ(text, "[A]\r\nx=1\r\n");
    // This variant saves into its own buffer, so no path is needed.
    p->Save();
    p->GetText(text);
    EXPECT_EQ(text, "[A]\nx=1\ny=2\n\n");
    // An empty load is accepted and clears the topics held before.
    EXPECT_TRUE(p->LoadFromMemory(nullptr, 0));
    EXPECT_TRUE(static_cast<ProfilingIni &>(*p).topics.empty());
}

// Whatever a text holds, the text written from it reads back with the same
// topics, lines and values, and writing it again changes nothing more.
TEST(IniText, WrittenTextReadsBackTheSame)
{
    // These are mostly characters with a meaning in the format, so short texts reach its odd cases
    // often. The line feed is listed twice to make lines more frequent.
    const char alphabet[] = "[]=\"; \tAab\\\r\n\n";
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    unsigned seed = 12345;
    auto next = [&seed]() {
        // Unsigned arithmetic wraps by definition. The result is taken from the upper bits because
        // the low bits of such a generator repeat after a few steps.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // Lengths run from 0 to 47, so empty texts are tried as well.
        const unsigned length = next() % 48;
        for (unsigned i = 0; i < length; ++i)
            text += alphabet[next() % (sizeof alphabet - 1)];
        ASSERT_EQ(RoundTripDifference(text), "") << text;
    }
}
