// Exceptions: composed texts, error locations per thread, the prefix.
#include <vrn>

#include <gtest/gtest.h>

#include "common/messages.h"
#include "common/process.h"

#include <string>
#include <thread>

namespace {

using vrn::StringBase;

StringBase<char> S(const char *text)
{
    return StringBase<char>(text);
}

// Supplies the two parts that the fixture's expected texts contain: "Parvex" opens the message and
// "QX" stands before the number.
class Parvex : public vrn::Application {
public:
    Parvex() : vrn::Application("QX", "Parvex") {}
    int Run() override { return 0; }
};

// The program object sets the message prefix: each case gives it back.
class ExceptionText : public ::testing::Test {
protected:
    // Declared before app, so it is built before the program object sets the prefix and is
    // destroyed after that object is gone. Swapping the two would save the prefix too late.
    testcommon::MessagesKept kept;
    Parvex app;
};

// The category follows from the number, and the rows sit on both sides of the borders: 1999 is a
// fatal error, 2000 and 3999 are errors, 4000 is a warning. The negative -5 counts as fatal.
TEST_F(ExceptionText, Layout)
{
    struct Case {
        // 64 bits wide so that a row can hold 2^32 + 2005, whose low 32 bits are 2005 and which
        // must give the same text as plain 2005.
        int64_t number;
        const char *a1;
        const char *a2;
        const char *a3;
        const char *text;
    } cases[] = {
        {2005, "99", "", "", "Parvex: error QX2005 - value 99 out of range."},
        {4004, "", "", "", "Parvex: warning QX4004 - file is packed."},
        // free text: the pattern is a1, no prefix or number, category by number
        {1000, "Invalid profiling mode!", "", "", "Parvex: fatal error - Invalid profiling mode!."},
        {2000, "%1 and %2", "x", "y", "Parvex: error - x and y."},
        {4000, "w", "", "", "Parvex: warning - w."},
        // placeholders beyond the texts given become empty
        {1000, "[%3|%7]", "a", "b", "Parvex: fatal error - [|]."},
        // a number without a row: 55296 with the number and non-empty arguments
        {1307, "srv1", "", "", "Parvex: fatal error QX1307 - Undocumented/internal (1307, srv1)."},
        {1307, "", "b", "c", "Parvex: fatal error QX1307 - Undocumented/internal (1307, b, c)."},
        {-5, "", "", "", "Parvex: fatal error QX-5 - Undocumented/internal (-5)."},
        // the 32-bit value decides lookup, category and the number shown
        {(int64_t(1) << 32) + 2005, "7", "", "", "Parvex: error QX2005 - value 7 out of range."},
        {3999, "", "", "", "Parvex: error QX3999 - Undocumented/internal (3999)."},
        {1999, "", "", "", "Parvex: fatal error QX1999 - Undocumented/internal (1999)."},
    };
    for (const Case &c : cases) {
        vrn::Exception e(c.number, S(c.a1), S(c.a2), S(c.a3));
        EXPECT_STREQ(e.GetText(), c.text) << c.number;
        EXPECT_STREQ(e.what(), c.text) << c.number;
    }
}

// An exception keeps its number and arguments, not a finished text. The record registered after
// construction therefore changes what the same object says at the next call.
TEST_F(ExceptionText, RebuiltFromTheCurrentRegistry)
{
    vrn::Exception e(2777, S("x"));
    EXPECT_STREQ(e.what(), "Parvex: error QX2777 - Undocumented/internal (2777, x).");
    vrn::RegisterMessage(S("vrn"), vrn::MessageRecord(2777, "late text %1"));
    EXPECT_STREQ(e.what(), "Parvex: error QX2777 - late text x.");
}

TEST_F(ExceptionText, FileExceptionShiftsArguments)
{
    // The file name takes the place of the first argument and moves the others up by one. For 1307
    // the listed texts become file name, "unused" and "x", while the third argument "y" drops out.
    vrn::FileException e(1001, S("unused"), S("x"), S("y"));
    e.fileName = "/tmp/a.ini";
    EXPECT_STREQ(e.what(), "Parvex: fatal error QX1001 - file /tmp/a.ini not found.");
    // The number is changed after a text was composed, so the next call has to compose again.
    e.SetCode(1307);
    EXPECT_STREQ(e.what(),
        "Parvex: fatal error QX1307 - Undocumented/internal (1307, /tmp/a.ini, unused, x).");

    vrn::FileException none(1001);
    EXPECT_STREQ(none.GetText(), "Parvex: fatal error QX1001 - file <none> not found.");
    // a placeholder inside a file name is not expanded
    none.fileName = "/tmp/%7%1";
    EXPECT_STREQ(none.GetText(), "Parvex: fatal error QX1001 - file /tmp/%7%1 not found.");

    vrn::FileException copy(e);
    EXPECT_EQ(copy.fileName, e.fileName);
    EXPECT_STREQ(copy.GetText(), e.GetText());
    // Through the standard base class the text must still hold the file name, which needs what()
    // to reach the derived composition.
    const std::exception &base = e;
    EXPECT_STREQ(base.what(), e.GetText());
}

TEST_F(ExceptionText, CopiesComposeTheirOwnText)
{
    // Open while e is built, so "L" becomes part of e and stands between the program name and the
    // colon.
    vrn::ErrorLocation where(S("L"));
    vrn::Exception e(2005, S("1"));
    // Held as a string of its own, because the text inside e is composed anew once an argument
    // changes below.
    std::string first = e.GetText();
    EXPECT_EQ(first, "Parvex, L: error QX2005 - value 1 out of range.");
    EXPECT_EQ(e.GetText(), first);
    vrn::Exception copy(e);
    EXPECT_STREQ(copy.GetText(), first.c_str());
    vrn::Exception assigned;
    assigned = e;
    // Self-assignment must leave number, argument and location whole.
    assigned = assigned;
    EXPECT_STREQ(assigned.GetText(), first.c_str());
    // The public argument is read at the next GetText, so e shows 2 while the copy, with its own
    // argument, still shows 1.
    e.argument1 = "2";
    EXPECT_STREQ(e.GetText(), "Parvex, L: error QX2005 - value 2 out of range.");
    EXPECT_STREQ(copy.GetText(), first.c_str());
}

class Module : public vrn::StartUp {
public:
    Module() : vrn::StartUp("MD", "module") {}
    vrn::FileString GetModuleName() const override { return vrn::FileString(); }
    bool Init() override { return true; }
    bool Exit() override { return true; }
};

// Runs without the fixture, as a program object would supply the name. With neither object present
// the executable's name is used and the number has no prefix. The Module made later renames an
// exception that already exists.
TEST(ExceptionName, FallsBackToStartUpThenExecutable)
{
    testcommon::MessagesKept kept;
    vrn::Exception e(2005, S("1"));
    EXPECT_STREQ(e.what(), "foundation_exception_test: error 2005 - value 1 out of range.");
    Module module;
    EXPECT_STREQ(e.what(), "module: error MD2005 - value 1 out of range.");
}

// The text is gathered from the top entry down for as long as the entry just taken has its flag
// set, then joined from bottom to top. With A true, B false, C true, C leads on to B, B stops the
// walk, and A stays out: "B, C".
TEST(ErrorLocation, WalkJoinsContinuingEntries)
{
    struct Case {
        std::vector<std::pair<const char *, bool>> stack; // bottom to top
        const char *text;
    } cases[] = {
        {{}, ""},
        {{{"A", false}, {"B", true}, {"C", true}}, "A, B, C"},
        {{{"A", true}, {"B", false}, {"C", true}}, "B, C"},
        {{{"A", true}, {"B", true}, {"C", false}}, "C"},
        {{{"A", true}}, "A"},
    };
    for (const Case &c : cases) {
        std::vector<std::unique_ptr<vrn::ErrorLocation>> scopes;
        for (const auto &entry : c.stack)
            scopes.emplace_back(new vrn::ErrorLocation(S(entry.first), entry.second));
        EXPECT_EQ(vrn::ErrorLocation::GetText(), c.text);
        // Popped from the back one at a time, since scopes must end in the reverse order of their
        // start and a vector does not promise that order when it destroys its elements.
        while (!scopes.empty())
            scopes.pop_back();
        EXPECT_EQ(vrn::ErrorLocation::GetText(), "");
    }
}

TEST(ErrorLocation, ExtraLocationAndFixedAtConstruction)
{
    // The fifth argument is a location for this exception alone. It goes behind the entries on the
    // stack, giving "A, X" further down, and is not left on the stack afterwards.
    vrn::Exception alone(2005, S(""), S(""), S(""), S("X"));
    EXPECT_EQ(alone.location, "X");
    EXPECT_EQ(vrn::ErrorLocation::GetText(), "");

    vrn::ErrorLocation a(S("A"));
    vrn::Exception joined(2005, S(""), S(""), S(""), S("X"));
    EXPECT_EQ(joined.location, "A, X");
    EXPECT_EQ(vrn::ErrorLocation::GetText(), "A");
    // Takes its location here, so opening B later does not alter it, while an exception built
    // inside B's scope reads "A, B".
    vrn::Exception plain;
    {
        vrn::ErrorLocation b(S("B"), true);
        EXPECT_EQ(plain.location, "A");
        EXPECT_EQ(vrn::Exception().location, "A, B");
    }
    EXPECT_EQ(plain.GetCode(), 0);
}

TEST(ErrorLocation, StacksArePerThread)
{
    vrn::ErrorLocation a(S("main"));
    std::string other;
    std::thread t([&other] {
        vrn::ErrorLocation b(S("worker"));
        // Built inside the worker, so it takes the worker's stack, although "main" is open in the
        // other thread at that moment.
        other = vrn::Exception(2005).location;
    });
    // The join must come before other is read, as the worker writes it without a lock.
    t.join();
    EXPECT_EQ(other, "worker");
    EXPECT_EQ(vrn::ErrorLocation::GetText(), "main");
}

// The shut-down ends the static initialisers for good.
TEST(ErrorLocation, SurvivesInitAndShutDown)
{
    // The steps below run only where this reports a fresh process, because a shut-down cannot be
    // undone and would affect later tests in the same one.
    if (!testcommon::InFreshProcess())
        return;
    // made on demand before the initialisers ran: Init keeps the map
    vrn::ErrorLocation early(S("early"));
    vrn::AutoInitBase::InitAll();
    EXPECT_EQ(vrn::ErrorLocation::GetText(), "early");
    {
        // Still open when the shut-down drops the stacks, so its destructor meets a stack that no
        // longer holds it.
        vrn::ErrorLocation late(S("late"));
        vrn::ShutDown();
        // the map is gone; a new one starts empty
        EXPECT_EQ(vrn::ErrorLocation::GetText(), "");
    }
    // the destructors above and below pop nothing from an empty stack
    EXPECT_EQ(vrn::ErrorLocation::GetText(), "");
    vrn::ErrorLocation again(S("again"));
    EXPECT_EQ(vrn::ErrorLocation::GetText(), "again");
}

// Sixteen characters go in and the first eleven stay; null clears the prefix rather than keeping
// the last one.
TEST(MessagePrefix, CutToElevenCharacters)
{
    testcommon::MessagesKept kept;
    vrn::SetMessagePrefix("ABCDEFGHIJKLMNOP");
    EXPECT_STREQ(vrn::GetMessagePrefix(), "ABCDEFGHIJK");
    vrn::SetMessagePrefix(nullptr);
    EXPECT_STREQ(vrn::GetMessagePrefix(), "");
    vrn::SetMessagePrefix("QX");
    EXPECT_STREQ(vrn::GetMessagePrefix(), "QX");
}

// A missing argument becomes empty and leaves the rest of the pattern. A number without a row
// empties the output, even though it held text, whereas an exception falls back to the
// undocumented text.
TEST(FormatMessage, CatalogueTextWithArguments)
{
    vrn::StringOld out;
    vrn::FormatMessage(out, 55376, "Parvex");
    EXPECT_EQ(out, "Parvex: aborted by user");
    vrn::FormatMessage(out, 55376);
    EXPECT_EQ(out, ": aborted by user");
    vrn::FormatMessage(out, 1307, "x");
    EXPECT_EQ(out, "");
}

} // namespace
