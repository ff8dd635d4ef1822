// The profile facade: scopes, forwarding, defaults, placeholders, and the
// numbered-key defaults of the implementation interface.
#include <vrn>

#include "common/scratch.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using vrn::FileString;
using vrn::IntList;
using vrn::Profiling;
using vrn::ProfilingImpl;
using vrn::StringBase;
using vrn::TextList;
using vrn::UIntList;

// Checks a facade that forwards profile reads and writes to a user scope and a system scope,
// picked by a selector: 1 for both, 2 for system, 3 for user. Most cases fill two ini files
// through OpenBoth, act on the facade, save, and compare the files byte for byte. Scopes come into
// being in SetScope, or in Load when there is none, so the mode has to be set before that and
// names and topics after it. The last two cases go round the facade and run the implementation
// interface's own default bodies.
class ProfilingTest : public ::testing::Test {
protected:
    std::string Path(const std::string &name) const { return scratch.Path(name); }
    std::string Write(const std::string &name, const std::string &text) const
    {
        return scratch.Write(name, text);
    }
    std::string Contents(const std::string &name) const { return scratch.Read(name); }

    // A facade (mode 0) with the user scope on user.ini and the system scope
    // on system.ini, topic General, selector left at 1.
    void OpenBoth(Profiling &p, const std::string &userText, const std::string &systemText)
    {
        // Both files have to exist before the loads below read them.
        Write("user.ini", userText);
        Write("system.ini", systemText);
        // Load acts on the scopes selected at that moment. The selector is narrowed before each
        // load because with 1 the same path would go into both scopes.
        p.SetScope(3);
        p.Load(Path("user.ini").c_str());
        p.SetScope(2);
        p.Load(Path("system.ini").c_str());
        // Back to 1 so that the topic is set in both scopes.
        p.SetScope(1);
        p.SetTopic("General");
    }

    testcommon::ScratchFolder scratch {"vrn-profiling"};
    // Declared after scratch because members are initialised in declaration order and this one
    // reads the folder's path.
    const std::string dir = scratch.path();
};

// Gives the code of the library exception that fn throws, or -1 if it returns normally. Exceptions
// of other types pass through and fail the test.
int64_t CodeOf(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const vrn::Exception &e) {
        return e.GetCode();
    }
    return -1;
}

TEST_F(ProfilingTest, NewFacade)
{
    Profiling p;
    EXPECT_EQ(p.GetMode(), 0);
    EXPECT_EQ(p.GetScope(), 1);
    EXPECT_TRUE(p.GetWriteDefaults());
    EXPECT_EQ(p.UserScope(), nullptr);
    EXPECT_EQ(p.SystemScope(), nullptr);
    EXPECT_TRUE(p.GetLoadPath().empty());
    EXPECT_TRUE(p.Placeholders().empty());
    EXPECT_EQ(p.GetTopic(), "");
}

TEST_F(ProfilingTest, SetScopeCreatesOnlyWhatItNames)
{
    Profiling p;
    p.SetMode(3);
    p.SetScope(2);
    ProfilingImpl *system = p.SystemScope();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(p.UserScope(), nullptr);
    // Selecting the same scope again must keep the object; a new one would lose its loaded values.
    p.SetScope(2);
    EXPECT_EQ(p.SystemScope(), system);
    EXPECT_EQ(p.UserScope(), nullptr);

    p.SetScope(3);
    ProfilingImpl *user = p.UserScope();
    ASSERT_NE(user, nullptr);
    // Selector 1 creates whichever scope is missing. Both exist here, so both pointers stay the
    // same.
    p.SetScope(1);
    EXPECT_EQ(p.UserScope(), user);
    EXPECT_EQ(p.SystemScope(), system);

    Profiling q;
    // 1 is already the initial selector, but the scopes appear only through this call.
    q.SetScope(1);
    EXPECT_NE(q.UserScope(), nullptr);
    EXPECT_NE(q.SystemScope(), nullptr);

    // A selector outside 1 to 3 is stored and creates nothing.
    Profiling r;
    r.SetScope(7);
    EXPECT_EQ(r.GetScope(), 7);
    EXPECT_EQ(r.UserScope(), nullptr);
    EXPECT_EQ(r.SystemScope(), nullptr);
}

TEST_F(ProfilingTest, InvalidModeFailsInSetScopeWithTheSelectorStored)
{
    for (int mode : {1, 2, 6, -1}) {
        Profiling p;
        p.SetMode(mode);
        try {
            p.SetScope(1);
            ADD_FAILURE() << "mode " << mode;
        } catch (const vrn::Exception &e) {
            EXPECT_EQ(e.GetCode(), 1000);
            EXPECT_EQ(e.argument1, "Invalid profiling mode!");
        }
        EXPECT_EQ(p.GetScope(), 1);
        EXPECT_EQ(p.UserScope(), nullptr);
        EXPECT_EQ(p.SystemScope(), nullptr);
        // With no scope present Load tries to create one itself and so runs into the same mode
        // error.
        EXPECT_EQ(CodeOf([&] { p.Load(Path("x.ini").c_str()); }), 1000);
    }
}

// Single-scope operations act on the user scope for 1 and 3, on the system
// scope for 2; readers with a default ask the user scope first.
TEST_F(ProfilingTest, ReadersAndWritersReachTheRightScope)
{
    Profiling p;
    OpenBoth(p, "[General]\nBoth=user\nUser=u\n", "[General]\nBoth=system\nSystem=s\nNum=7\n");

    // With selector 1, ReadString looks in the user scope alone and gives "" for System, while
    // ReadStringOrDefault goes on to the system scope and finds "s". With selector 7 no scope is
    // reached, so ReadString leaves "keep" in place.
    struct Case {
        int selector;
        const char *key;
        const char *read;      // ReadString
        const char *orDefault; // ReadStringOrDefault with "dflt"
        bool exists;
    } cases[] = {
        {1, "Both", "user", "user", true},
        {1, "System", "", "s", true},
        {1, "User", "u", "u", true},
        {2, "Both", "system", "system", true},
        {2, "User", "", "dflt", false},
        {3, "System", "", "dflt", false},
        {3, "Both", "user", "user", true},
        {7, "Both", "keep", "dflt", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " selector " + std::to_string(c.selector));
        // With write-back on, a miss such as User under selector 2 would store "dflt", and the
        // ValueExists check after it would then find the key.
        p.SetWriteDefaults(false);
        p.SetScope(c.selector);
        FileString out("keep");
        p.ReadString(c.key, out);
        EXPECT_EQ(out, c.read);
        FileString value("dflt");
        p.ReadStringOrDefault(c.key, value);
        EXPECT_EQ(value, c.orDefault);
        EXPECT_EQ(p.ValueExists(c.key), c.exists);
    }

    p.SetScope(1);
    // Num is missing from the user scope, so the value 7 comes from the system scope and the
    // default 3 is not used.
    EXPECT_EQ(p.ReadUInt("Num", 3, 10), 7u);
    // The maximum is inclusive: 7 passes with a limit of 7.
    EXPECT_EQ(p.ReadRequiredUInt("Num", 7), 7u);
    EXPECT_TRUE(p.TopicExists());
    p.SetScope(2);
    p.WriteUInt("Written", 12);
    // Each element is a whole key=value text and ends up as its own line in the file.
    p.WriteValueList({"Pair=1"});
    p.SetScope(3);
    p.WriteUInt("Mine", 4);
    // Selector 1 makes the one Save below write both files.
    p.SetScope(1);
    p.Save();
    EXPECT_EQ(
        Contents("system.ini"), "[General]\nBoth=system\nSystem=s\nNum=7\nWritten=12\nPair=1\n\n");
    EXPECT_EQ(Contents("user.ini"), "[General]\nBoth=user\nUser=u\nMine=4\n\n");

    // Another selector reaches no scope at all.
    p.SetScope(9);
    EXPECT_FALSE(p.TopicExists());
    // Num exists in the system scope, but selector 9 asks neither scope, so the default comes
    // back.
    EXPECT_EQ(p.ReadUInt("Num", 3, 10), 3u);
    EXPECT_EQ(CodeOf([&] { p.ReadRequiredUInt("Num", 10); }), 1147);
}

TEST_F(ProfilingTest, MissingKeyWritesTheDefaultIntoTheTargetScope)
{
    Profiling p;
    OpenBoth(p, "", "[General]\nOnlySystem=sys\n");
    FileString value("fallback");
    // A hit in the system scope counts as found, so nothing is copied into the user scope;
    // user.ini below has no OnlySystem line.
    p.ReadStringOrDefault("OnlySystem", value);
    EXPECT_EQ(value, "sys");

    value = "fallback";
    p.ReadStringOrDefault("Missing", value);
    EXPECT_EQ(value, "fallback");
    EXPECT_TRUE(p.UserScope()->ValueExists("Missing"));
    EXPECT_FALSE(p.SystemScope()->ValueExists("Missing"));
    EXPECT_EQ(p.ReadUInt("Count", 5, 10), 5u);
    p.Save();
    EXPECT_EQ(Contents("user.ini"), "[General]\nMissing=fallback\nCount=5\n\n");

    // Selector 2 writes into the system scope; without write-back nothing.
    p.SetScope(2);
    // The user scope already holds Count=5, but selector 2 does not ask it. The key is missing in
    // the system scope, so 6 is returned and written there.
    EXPECT_EQ(p.ReadUInt("Count", 6, 10), 6u);
    p.SetWriteDefaults(false);
    // Neither Quiet nor Silent may show up in the saved file, as write-back is off for both reads.
    value = "x";
    p.ReadStringOrDefault("Quiet", value);
    EXPECT_EQ(p.ReadUInt("Silent", 2, 10), 2u);
    p.Save();
    EXPECT_EQ(Contents("system.ini"), "[General]\nOnlySystem=sys\nCount=6\n\n");
}

TEST_F(ProfilingTest, NumericReadersCheckTheMaximum)
{
    Profiling p;
    OpenBoth(p, "[General]\nBig=18446744073709551615\nZero=0\nOne=1\n", "");
    try {
        // The range check covers the default too: 5 is over the maximum of 3 although the key is
        // absent.
        p.ReadUInt("Absent", 5, 3);
        ADD_FAILURE();
    } catch (const vrn::Exception &e) {
        EXPECT_EQ(e.GetCode(), 2005);
        EXPECT_EQ(e.argument1, "5");
        EXPECT_NE(std::string(e.what()).find("value 5 out of range"), std::string::npos)
            << e.what();
    }
    // The default was written before the check.
    EXPECT_TRUE(p.UserScope()->ValueExists("Absent"));

    // The stored 0 wins over the default 9 and satisfies a maximum of 0.
    EXPECT_EQ(p.ReadUInt("Zero", 9, 0), 0u);
    // A maximum of 0 is a real limit and does not mean unlimited, so the stored 1 is refused.
    EXPECT_EQ(CodeOf([&] { p.ReadUInt("One", 0, 0); }), 2005);
    // The text in the file is the largest 64-bit value, which must be read without overflow or
    // clamping.
    EXPECT_EQ(p.ReadUInt("Big", 0, ~0ul), ~0ul);
    EXPECT_EQ(p.ReadRequiredUInt("One", 1), 1u);
    EXPECT_EQ(CodeOf([&] { p.ReadRequiredUInt("One", 0); }), 2005);
    EXPECT_EQ(CodeOf([&] { p.ReadRequiredUInt("Nowhere", ~0ul); }), 1147);
    // A required read that fails leaves no key behind, unlike a read with a default.
    EXPECT_FALSE(p.ValueExists("Nowhere"));
}

// A default above 32 bits is written whole, so the next read gives it back.
TEST_F(ProfilingTest, WideDefaultIsWrittenWhole)
{
    Profiling p;
    OpenBoth(p, "", "");
    // Cut to 32 bits this value would be 5. The second read passes 1 as its default, so getting
    // the wide value back proves it was stored.
    const unsigned long wide = 0x100000005ul;
    EXPECT_EQ(p.ReadUInt("Wide", wide, ~0ul), wide);
    EXPECT_EQ(p.ReadUInt("Wide", 1, ~0ul), wide);
}

TEST_F(ProfilingTest, UIntListsComeFromTheFirstScopeThatHasThem)
{
    Profiling p;
    // Mine is in both scopes to show that lists are not merged: the result is 1, 2 without the 9.
    // Theirs shows that semicolons separate as well as commas.
    OpenBoth(p, "[General]\nMine=1,2\n", "[General]\nMine=9\nTheirs=3;4;5\n");
    UIntList list;
    p.ReadUIntList("Mine", list);
    EXPECT_EQ(list, UIntList({1, 2}));
    // The list still holds 1 and 2 here; the read replaces them and does not append.
    p.ReadUIntList("Theirs", list);
    EXPECT_EQ(list, UIntList({3, 4, 5}));
    EXPECT_EQ(CodeOf([&] { p.ReadUIntList("None", list); }), 1147);

    p.SetScope(2);
    // The second number needs 33 bits, so a list kept in 32 bits would bring back 0 for it.
    p.WriteUIntList("Written", {7, 0x100000000ull});
    p.ReadUIntList("Written", list);
    EXPECT_EQ(list, UIntList({7, 0x100000000ull}));
    EXPECT_FALSE(p.UserScope()->ValueExists("Written"));
}

TEST_F(ProfilingTest, ListTopicsEmptiesTheListFirst)
{
    Profiling p;
    // The nested topic A\Sub must not be listed, as the listing covers the top level only.
    OpenBoth(p, "[A]\nx=1\n[A\\Sub]\ny=2\n[B]\nz=3\n", "[C]\nw=4\n");
    TextList topics {"stale"};
    // Selector 1 lists the user scope alone, so C from the system file is missing.
    p.ListTopics(topics);
    EXPECT_EQ(topics, TextList({"A", "B"}));
    p.SetScope(2);
    p.ListTopics(topics);
    EXPECT_EQ(topics, TextList({"C"}));
    // No scope is reached here, yet the list is still emptied, so the caller does not keep the C
    // of the previous call.
    p.SetScope(5);
    p.ListTopics(topics);
    EXPECT_TRUE(topics.empty());
}

TEST_F(ProfilingTest, GetTopicPrefersTheUserScope)
{
    Profiling p;
    EXPECT_EQ(p.GetTopic(), "");
    p.SetScope(2);
    p.SetTopic("Sys");
    EXPECT_EQ(p.GetTopic(), "Sys");
    p.SetScope(3);
    p.SetTopic("Usr");
    // The selector points at the system scope, but the user scope's topic is still returned once
    // that scope exists.
    p.SetScope(2);
    EXPECT_EQ(p.GetTopic(), "Usr");
}

TEST_F(ProfilingTest, SubTopicViewsComeFromTheSelectedScope)
{
    Profiling p;
    OpenBoth(p, "[General]\nk=1\n", "[General]\nk=2\n");
    // With selector 1 the view belongs to the system scope, whereas ReadString uses the user scope
    // for 1. The saved files confirm it: this write lands in system.ini.
    vrn::Topic *view = p.OpenSubTopicView("Paths");
    ASSERT_NE(view, nullptr);
    view->Write("Where", "system");
    p.SetScope(3);
    vrn::Topic *mine = p.OpenSubTopicView("Paths");
    ASSERT_NE(mine, nullptr);
    mine->Write("Where", "user");
    p.SetScope(1);
    p.Save();
    EXPECT_EQ(Contents("system.ini"), "[General]\nk=2\n\n[General\\Paths]\nWhere=system\n\n");
    EXPECT_EQ(Contents("user.ini"), "[General]\nk=1\n\n[General\\Paths]\nWhere=user\n\n");

    // Without any scope there is nothing to open a view on, and the result is null.
    Profiling none;
    EXPECT_EQ(none.OpenSubTopicView("Paths"), nullptr);
}

TEST_F(ProfilingTest, SetVersionKey)
{
    Profiling p;
    p.SetScope(1);
    // The two numbers are used later by key kind 1, which pads each to two digits: 6 and 40 give
    // "06.40".
    p.UserScope()->SetVersion(6, 40);
    p.SystemScope()->SetVersion(1, 2);
    // Kind 2 gives an empty key, 0 gives "CurrentVersion" and 1 the formatted version. Selector 1
    // applies the choice to both scopes.
    p.SetVersionKey(2);
    EXPECT_EQ(p.UserScope()->versionKey, "");
    EXPECT_EQ(p.SystemScope()->versionKey, "");
    p.SetVersionKey(0);
    EXPECT_EQ(p.UserScope()->versionKey, "CurrentVersion");
    EXPECT_EQ(p.SystemScope()->versionKey, "CurrentVersion");
    // From here only the user scope changes; the system scope keeps "CurrentVersion".
    p.SetScope(3);
    p.SetVersionKey(1);
    EXPECT_EQ(p.UserScope()->versionKey, "06.40");
    EXPECT_EQ(p.SystemScope()->versionKey, "CurrentVersion");
    // An unknown kind leaves the key as it was.
    p.SetVersionKey(3);
    EXPECT_EQ(p.UserScope()->versionKey, "06.40");
}

TEST_F(ProfilingTest, LoadCreatesTheSystemScopeWhenThereIsNone)
{
    Write("only.ini", "[General]\nKey=value\n");
    Profiling p;
    // No SetScope came before, so Load creates the system scope and moves the selector from 1 to
    // 2.
    p.Load(Path("only.ini").c_str());
    EXPECT_EQ(p.GetScope(), 2);
    EXPECT_EQ(p.GetLoadPath(), Path("only.ini"));
    EXPECT_EQ(p.UserScope(), nullptr);
    ASSERT_NE(p.SystemScope(), nullptr);
    FileString out;
    p.SetTopic("General");
    p.ReadString("Key", out);
    EXPECT_EQ(out, "value");

    // Selector 1 loads the path into both scopes.
    Profiling q;
    q.SetScope(1);
    q.Load(Path("only.ini").c_str());
    // No topic was set on this facade, yet the key under [General] is found.
    EXPECT_TRUE(q.UserScope()->ValueExists("Key"));
    EXPECT_TRUE(q.SystemScope()->ValueExists("Key"));
}

// Profiles built from the product folder and the profile name (mode 3) lie
// under the configuration root; a missing one is created empty.
TEST_F(ProfilingTest, ProductProfileUnderTheRoot)
{
    ASSERT_EQ(mkdir(Path("SELVANE").c_str(), 0755), 0);
    // Has to be set before the facades build their path, which is the root followed by
    // SELVANE/Workbay.ini.
    testcommon::ScopedEnv root("VRN_PROFILE_ROOT", (dir + "/").c_str());
    {
        Profiling p;
        p.SetMode(3);
        p.SetScope(2);
        p.SetProductFolder("SELVANE");
        p.SetProfileName("Workbay");
        p.SetVersionKey(2);
        p.SetTopic("General");
        // A missing key in an existing scope empties the string. Without a scope the old content
        // would stay.
        FileString folder("untouched");
        p.ReadString("Program Folder", folder);
        EXPECT_EQ(folder, "");
    }
    struct stat st;
    // The file is there with zero bytes: neither setting the topic nor reading adds a header.
    ASSERT_EQ(stat(Path("SELVANE/Workbay.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);

    // The topic is in lower case and the equals sign has spaces round it, so the read below also
    // shows that case is ignored and blanks are trimmed.
    Write("SELVANE/Workbay.ini", "[general]\nProgram Folder = /opt/selvane\n");
    Profiling p;
    p.SetMode(3);
    p.SetScope(2);
    p.SetProductFolder("SELVANE");
    p.SetProfileName("Workbay");
    p.SetTopic("General");
    FileString folder;
    p.ReadString("Program Folder", folder);
    EXPECT_EQ(folder, "/opt/selvane");
}

// Where both scopes name one file (a product profile in mode 3, or one file
// loaded into both), what is written through either reaches that file.
TEST_F(ProfilingTest, BothScopesOnOneFileKeepEachOthersWrites)
{
    ASSERT_EQ(mkdir(Path("SELVANE").c_str(), 0755), 0);
    testcommon::ScopedEnv root("VRN_PROFILE_ROOT", (dir + "/").c_str());
    for (int mode : {3, 0}) {
        SCOPED_TRACE(mode);
        Write("SELVANE/Workbay.ini", "[General]\nOld=1\n");
        Profiling p;
        p.SetMode(mode);
        p.SetScope(1);
        if (mode == 3) {
            p.SetProductFolder("SELVANE");
            p.SetProfileName("Workbay");
        } else {
            p.Load(Path("SELVANE/Workbay.ini").c_str());
        }
        p.SetTopic("General");
        p.WriteUInt("Facade", 2);
        vrn::Topic *view = p.OpenSubTopicView("Paths");
        ASSERT_NE(view, nullptr);
        view->Write("Where", "view");
        p.Save();
        EXPECT_EQ(Contents("SELVANE/Workbay.ini"),
            "[General]\nOld=1\nFacade=2\n\n[General\\Paths]\nWhere=view\n\n");
        p.SetScope(2);
        FileString value;
        p.ReadString("Facade", value);
        EXPECT_EQ(value, "2");
        p.WriteUInt("System", 3);
        p.Save();
        EXPECT_EQ(Contents("SELVANE/Workbay.ini"),
            "[General]\nOld=1\nFacade=2\nSystem=3\n\n[General\\Paths]\nWhere=view\n\n");
    }
}

TEST_F(ProfilingTest, PlaceholdersAreExpandedOnReading)
{
    Profiling p;
    OpenBoth(p, "[General]\nPath=$HOME/x/$HOME\nLoop=$A\nBoth=$A$B\nNone=plain\n", "");
    p.Placeholders()["$HOME"] = "/home/$HOME"; // holds its own name: no loop
    // Names are replaced in ascending order, each over the whole text. "$A$B" becomes "$B$B" and
    // then "bb"; in the other order a "$B" would be left over.
    p.Placeholders()["$A"] = "$B";             // expanded before $B
    p.Placeholders()["$B"] = "b";
    // An empty name has to be skipped, since it would match at every position.
    p.Placeholders()[""] = "never";
    struct {
        const char *key;
        const char *expected;
    } cases[] = {
        {"Path", "/home/$HOME/x//home/$HOME"},
        {"Loop", "b"},
        {"Both", "bb"},
        {"None", "plain"},
    };
    for (const auto &c : cases) {
        FileString out;
        p.ReadString(c.key, out);
        EXPECT_EQ(out, c.expected) << c.key;
        // Reading with a default must expand stored values in the same way as the plain read.
        FileString viaDefault("d");
        p.ReadStringOrDefault(c.key, viaDefault);
        EXPECT_EQ(viaDefault, c.expected) << c.key;
    }
}

TEST_F(ProfilingTest, PlaceholdersAreCollapsedForDefaults)
{
    Profiling p;
    OpenBoth(p, "", "");
    p.Placeholders()["$ROOT"] = "/opt/app";
    p.Placeholders()["$BIN"] = "/opt/app/bin";
    // An empty replacement text is found in any string, so it must be skipped; "/usr" coming back
    // unchanged with false depends on that.
    p.Placeholders()["$EMPTY"] = "";
    struct {
        const char *text;
        const char *collapsed;
        bool found;
    } cases[] = {
        // Descending names: $ROOT before $BIN, so the longer text is not seen.
        {"/opt/app/bin/x", "$ROOT/bin/x", true},
        {"/opt/app:/opt/app", "$ROOT:$ROOT", true},
        {"/usr", "/usr", false},
        {"", "", false},
    };
    for (const auto &c : cases) {
        StringBase<char> text(c.text);
        // The text is changed in place and the result tells whether anything was replaced.
        EXPECT_EQ(p.CollapsePlaceholders(text), c.found) << c.text;
        EXPECT_EQ(text, c.collapsed);
    }

    FileString value("/opt/app/data");
    // The caller gets the default back in full while the file receives the collapsed form, so the
    // stored value follows a later change of $ROOT.
    p.ReadStringOrDefault("Data", value);
    EXPECT_EQ(value, "/opt/app/data");
    p.Save();
    EXPECT_EQ(Contents("user.ini"), "[General]\nData=$ROOT/data\n\n");
    FileString back;
    p.ReadString("Data", back);
    EXPECT_EQ(back, "/opt/app/data");
}

// Operations that need a scope that was never created do nothing.
TEST_F(ProfilingTest, NoScopeMeansNothingHappens)
{
    Profiling p;
    FileString out("keep");
    p.ReadString("k", out);
    EXPECT_EQ(out, "keep");
    // Write-back is on by default, but with no scope to write to the default is simply returned.
    p.ReadStringOrDefault("k", out);
    EXPECT_EQ(out, "keep");
    EXPECT_EQ(p.ReadUInt("k", 4, 10), 4u);
    EXPECT_EQ(CodeOf([&] { p.ReadRequiredUInt("k", 10); }), 1147);
    UIntList list;
    EXPECT_EQ(CodeOf([&] { p.ReadUIntList("k", list); }), 1147);
    p.WriteUInt("k", 1);
    p.WriteUIntList("k", {1});
    p.WriteValueList({"a=1"});
    p.SetProductFolder("SELVANE");
    p.SetProfileName("Workbay");
    p.SetTopic("General");
    p.SetVersionKey(0);
    p.Save();
    EXPECT_FALSE(p.ValueExists("k"));
    EXPECT_FALSE(p.TopicExists());
    // None of the setters, writers or the save above may create a scope as a side effect.
    EXPECT_EQ(p.UserScope(), nullptr);
    EXPECT_EQ(p.SystemScope(), nullptr);
}

// The interface's own list bodies: one numbered key per element.
TEST_F(ProfilingTest, NumberedListDefaults)
{
    std::unique_ptr<ProfilingImpl> impl(ProfilingImpl::Create(4));
    impl->SetTopic("General");
    // The qualified call bypasses virtual dispatch, so the interface's own body runs even if the
    // created object overrides it.
    impl->ProfilingImpl::WriteIntList("N", {10, -1, 30});
    // Writing a shorter list has to delete the leftover N3; otherwise a read would go on to it and
    // return 1, 2, 30.
    impl->ProfilingImpl::WriteIntList("N", {1, 2});
    EXPECT_TRUE(impl->ValueExists("N1"));
    EXPECT_TRUE(impl->ValueExists("N2"));
    EXPECT_FALSE(impl->ValueExists("N3"));
    // The 99 shows that reading clears the list before filling it.
    IntList ints {99};
    impl->ProfilingImpl::ReadIntList("N", ints);
    EXPECT_EQ(ints, IntList({1, 2}));
    // An empty list removes all its numbered keys, so no N line is left in the text checked below.
    impl->ProfilingImpl::WriteIntList("N", {});
    EXPECT_FALSE(impl->ValueExists("N1"));

    impl->ProfilingImpl::WriteUIntList("U", {5, 0x100000000ull, 7});
    UIntList uints;
    impl->ProfilingImpl::ReadUIntList("U", uints);
    EXPECT_EQ(uints, UIntList({5, 0x100000000ull, 7}));
    // A gap ends the list.
    impl->DeleteValue("U2");
    // U3 is still stored, but reading stops at the missing U2 and returns the 5 alone.
    impl->ProfilingImpl::ReadUIntList("U", uints);
    EXPECT_EQ(uints, UIntList({5}));

    StringBase<char> text;
    impl->Save();
    impl->GetText(text);
    EXPECT_EQ(text, "[General]\nU1=5\nU3=7\n\n");

    TextList topics;
    impl->ProfilingImpl::ListTopics(topics);
    EXPECT_EQ(topics, TextList({"General"}));
}

TEST_F(ProfilingTest, DefaultLoadOnlyStoresTheNormalisedPath)
{
    Write("kept.ini", "[General]\nk=v\n");
    std::unique_ptr<ProfilingImpl> impl(ProfilingImpl::Create(0));
    // The folder sub is not created, so the path is normalised as text: sub/.. cancels out and
    // leaves kept.ini directly in dir.
    impl->ProfilingImpl::Load(FileString((dir + "/sub/../kept.ini").c_str()));
    EXPECT_EQ(impl->path, Path("kept.ini"));
    // The file does hold k, so its absence here proves that this body did not read it.
    EXPECT_FALSE(impl->ValueExists("k"));
}

} // namespace
