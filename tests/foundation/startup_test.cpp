// The start-up frame: arguments, languages, start-up objects, and whole
// processes for exit codes, console output and signal dispositions.
#include <vrn>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "fstart/child.h"

namespace {

using vrn::StringBase;

// The smallest application that can be created inside the test process. The tests look at what its
// construction and destruction do to the globals; Run has to be defined but is not called on it.
class Probe : public vrn::Application {
public:
    Probe(const char *prefix, const char *name) : vrn::Application(prefix, name) {}
    int Run() override { return 0; }
};

// A start-up object that is no application. It serves as the second object, which must not replace
// the first.
class Module : public vrn::StartUp {
public:
    Module(const char *prefix, const char *name) : vrn::StartUp(prefix, name) {}
    vrn::FileString GetModuleName() const override { return vrn::FileString("mod"); }
    bool Init() override { return true; }
    bool Exit() override { return true; }
};

// A space, tab or line feed makes an argument need quotes, unless it already begins with one.
// Inner quotes are neither escaped nor counted, so in"ner quote is just wrapped, and an empty
// argument stays empty.
TEST(QuoteArgument, QuotesOnlyArgumentsWithBlanks)
{
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"two words", "\"two words\""},
        {"tab\there", "\"tab\there\""},
        {"line\nfeed", "\"line\nfeed\""},
        {"\"already quoted", "\"already quoted"},
        {"in\"ner quote", "\"in\"ner quote\""},
        {"no\"blank", "no\"blank"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vrn::QuoteArgument(StringBase<char>(c.in)), c.out) << c.in;
}

// An argument that opens with a quote collects the following ones, joined by one blank, until an
// added argument brings an odd number of quotes. For "a, b, c"d"e" the b has none and the last has
// three, so the three become one. "pair" has two, which closes nothing, so the arguments of that
// case stay separate.
TEST(SetArguments, JoinsQuotedArguments)
{
    struct Case {
        std::vector<const char *> argv; // without argv[0]
        std::vector<std::string> list;
    } cases[] = {
        {{}, {}},
        {{"a", "b"}, {"a", "b"}},
        {{"first", "\"second", "third\"", "fourth"}, {"first", "\"second third\"", "fourth"}},
        // a last argument with one quote enters unchanged
        {{"a", "b\""}, {"a", "b\""}},
        {{"", "x"}, {"", "x"}},
        {{"\"x\"", "y"}, {"\"x\"", "y"}},
        // quotes of the added arguments only are counted
        {{"\"a", "b", "c\"d\"e\"", "f"}, {"\"a b c\"d\"e\"", "f"}},
        // never paired: the opening argument stays, nothing is lost
        {{"\"open", "b", "c"}, {"\"open", "b", "c"}},
        {{"x", "\"open", "\"pair\"", "y"}, {"x", "\"open", "\"pair\"", "y"}},
    };
    for (const Case &c : cases) {
        // The program name goes in front because SetArguments leaves the first entry out of the
        // list.
        std::vector<char *> argv {const_cast<char *>("prog")};
        for (const char *a : c.argv)
            argv.push_back(const_cast<char *>(a));
        vrn::SetArguments(static_cast<int>(argv.size()), argv.data());
        std::vector<std::string> got(vrn::GetArguments().begin(), vrn::GetArguments().end());
        EXPECT_EQ(got, c.list) << (c.argv.empty() ? "(none)" : c.argv[0]);
    }
    // A count of 1 means no arguments, so the null array is not read, and the list left by the
    // last case is emptied.
    vrn::SetArguments(1, nullptr);
    EXPECT_TRUE(vrn::GetArguments().empty());
}

// The full id is tried first, then its low ten bits: 0x407 is 1031, and 1031 - 1024 = 7 gives
// "De". 2052 and 1028 both end in 4 there, so only the exact match can tell "Cn" from "Tw". An id
// without a row gives an empty code.
TEST(Language, CodesByIdExactThenPrimary)
{
    struct Case {
        long id;
        const char *code;
    } cases[] = {
        {9, "Us"},
        {7, "De"},
        {12, "Fr"},
        {10, "Es"},
        {2052, "Cn"},
        {17, "Jp"},
        {25, "Ru"},
        {1028, "Tw"},
        {1, "Sa"},
        {29, "Se"},
        {0x407, "De"},
        {0xC07, "De"},
        {0x409, "Us"}, // by the low ten bits
        {0xC04, ""},   // 4 has no row; 1028 is not below 1024
        {5000, ""},
        {0, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vrn::GetLanguageCode(c.id), c.code) << c.id;
}

// Follows the globals through the life of two objects. It begins by expecting none, so no other
// start-up object may be alive in this process when it runs.
TEST(StartUpObjects, FirstSetsPrefixAndGlobals)
{
    EXPECT_EQ(vrn::StartUp::Get(), nullptr);
    EXPECT_EQ(vrn::Application::Get(), nullptr);
    {
        Probe app("QX", "Parvex");
        EXPECT_EQ(vrn::StartUp::Get(), &app);
        EXPECT_EQ(vrn::Application::Get(), &app);
        EXPECT_STREQ(vrn::GetMessagePrefix(), "QX");
        EXPECT_EQ(*app.GetName(), "Parvex");
        {
            // A later object takes over neither the pointer nor the prefix, and its destruction
            // must not clear them either. Only the end of the first object does that.
            Module second("ZZ", "second");
            EXPECT_EQ(vrn::StartUp::Get(), &app);
            EXPECT_STREQ(vrn::GetMessagePrefix(), "QX");
        }
        EXPECT_EQ(vrn::StartUp::Get(), &app);
        // not yet set by RunApplication
        EXPECT_EQ(app.GetModuleName(), "");
        EXPECT_EQ(vrn::GetExecutablePath(), "");
        EXPECT_FALSE(app.languageModule.IsOpen());
    }
    EXPECT_EQ(vrn::StartUp::Get(), nullptr);
    EXPECT_EQ(vrn::Application::Get(), nullptr);
}

// With no application alive the path is worked out from the process itself. An application that
// has not been through RunApplication gives an empty path instead, as the test above shows.
TEST(StartUpObjects, ExecutablePathWithoutApplication)
{
    char buffer[PATH_MAX];
    ASSERT_NE(realpath("/proc/self/exe", buffer), nullptr);
    EXPECT_EQ(vrn::GetExecutablePath(), buffer);
}

// --- whole processes ---

ChildResult App(
    const std::vector<std::string> &args, const std::map<std::string, std::string> &env = {})
{
    return RunChild(FSTART_APP, args, env);
}

// The order of the printed lines is as much the subject as the status. Exit follows Run, even a
// skipped one, but an exception from either Init or Run goes past it and ends with status 3.
// "destroyed" appears in each case, so the static destructors run however the process ends.
TEST(WholeProcess, ExitCodesAndOrder)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        const char *out;
    } cases[] = {
        {{"result", "7"}, 7, "init\nrun\nexit\ndestroyed\n"},
        {{"result", "0"}, 0, "init\nrun\nexit\ndestroyed\n"},
        // Run is skipped, Exit still runs
        {{"init-false"}, 0, "init\nexit\ndestroyed\n"},
        // ExitProgram(2) whatever Run returned; static destructors still run
        {{"exit-false", "5"}, 2, "init\nrun\nexit\ndestroyed\n"},
        {{"throw-vrn"}, 3, "init\nrun\nFStart: error FS2005 - value 99 out of range.\ndestroyed\n"},
        {{"throw-std"}, 3, "init\nrun\nFStart: boom\ndestroyed\n"},
        // an exception from Init: Exit is not called
        {{"throw-init"}, 3, "init\nFStart: error FS2005 - value 1 out of range.\ndestroyed\n"},
        {{"throw-file"}, 3,
            "init\nrun\nFStart: fatal error FS1003 - file /nonexistent/fstart/file cannot be "
            "opened.\ndestroyed\n"},
        // abort 11 clears the line first; the console is not deleted, exit runs
        {{"abort", "11"}, 11,
            "init\nrun\n\r\r\t\t\t\t\t\t\t\t\t       \rFStart: aborted by user\ndestroyed\n"},
        // any other number only ends the process
        {{"abort", "7"}, 7, "init\nrun\ndestroyed\n"},
    };
    for (const Case &c : cases) {
        ChildResult r = App(c.args);
        // The first argument labels a failure, so each case needs at least one.
        EXPECT_EQ(r.status, c.status) << c.args[0];
        EXPECT_EQ(r.out, c.out) << c.args[0];
    }
}

TEST(WholeProcess, NoApplicationObjectAborts)
{
    ChildResult r = RunChild(FSTART_NOAPP, {});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Aborted: fstart_noapp: fatal error - no application object.\n");
}

TEST(WholeProcess, SignalsIgnored)
{
    ChildResult r = App({"signals"});
    EXPECT_EQ(r.status, 0);
    // Searched for and not compared whole, because the child prints its start-up lines as well.
    // The four lines must still follow each other in this order.
    EXPECT_NE(
        r.out.find("USR1 ignored\nUSR2 ignored\nHUP ignored\nPIPE ignored\n"), std::string::npos)
        << r.out;
}

TEST(WholeProcess, CommandLineAndArguments)
{
    // The command line quotes arguments again where they hold blanks, while the list keeps them
    // bare. The empty argument shows as two blanks in a row. The pair "q1 and q2" was joined into
    // one argument that already begins with a quote, so it gets no second pair.
    ChildResult r = App({"args", "two words", "", "\"q1", "q2\"", "tab\tx"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("line [args \"two words\"  \"q1 q2\" \"tab\tx\"]\n"
                         "arg [args]\narg [two words]\narg []\narg [\"q1 q2\"]\narg [tab\tx]\n"),
        std::string::npos)
        << r.out;
}

TEST(WholeProcess, ExecutablePathFromProc)
{
    char buffer[PATH_MAX];
    // Resolved in the same way as the child's own path, so that a link or a relative part in
    // FSTART_APP does not make the two differ.
    ASSERT_NE(realpath(FSTART_APP, buffer), nullptr);
    ChildResult r = App({"path"});
    std::string path(buffer);
    EXPECT_NE(r.out.find(path + "\n" + path + "\n"), std::string::npos) << r.out;
}

// Language and country must stand at the very start of LANG. "de" without a country falls back to
// 9, and so do "xx_de_DE" and "en_US@de_DE", where de_DE comes too late. zh_TW falls back as well,
// although id 1028 has a code of its own.
TEST(WholeProcess, SystemLanguageFromLang)
{
    struct Case {
        const char *lang;
        const char *out;
    } cases[] = {
        {kUnset, "9 Us"},
        {"", "9 Us"},
        {"C", "9 Us"},
        {"POSIX", "9 Us"},
        {"C.UTF-8", "9 Us"},
        {"de_DE.UTF-8", "7 De"},
        {"de", "9 Us"},
        {"fr_FR", "12 Fr"},
        {"es_ES", "10 Es"},
        {"zh_CN.UTF-8", "2052 Cn"},
        {"zh_TW.UTF-8", "9 Us"},
        {"ja_JP", "17 Jp"},
        {"ru_RU", "25 Ru"},
        {"en_US@de_DE", "9 Us"},
        {"xx_de_DE", "9 Us"},
    };
    for (const Case &c : cases) {
        ChildResult r = App({"language"}, {{"LANG", c.lang}});
        // The "run" line in front pins the answer to the start of its line, so that "9 Us" cannot
        // match the tail of a longer number.
        EXPECT_NE(r.out.find(std::string("run\n") + c.out + "\n"), std::string::npos)
            << c.lang << ": " << r.out;
    }
}

} // namespace
