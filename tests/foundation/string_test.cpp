// Narrow and wide strings, number appending, wide conversion and formatting.
#include <vrn>

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstring>
#include <string>

using vrn::StringBase;
using vrn::StringOld;

namespace {

struct FormatCase {
    const char *pattern;
    std::vector<const char *> args;
    const char *expected;
};

StringOld FormatWith(const char *pattern, const std::vector<const char *> &args)
{
    // Starts with a text, so that a FormatV which appended instead of replacing would show in each
    // case.
    StringOld s("previous");
    s.FormatV(pattern, args.size(), args.data());
    return s;
}

} // namespace

// A placeholder is one digit from 1 to 9, so "%12" is the first argument followed by a 2, and "%0"
// is plain text. Pairs of percent signs are taken from the left: "%%%1" gives one percent sign and
// then the argument. Inserted text is not scanned again, which keeps an argument "%2" as it is.
TEST(StringFormat, Placeholders)
{
    const FormatCase cases[] = {
        {"%1 and %1", {"x"}, "x and x"},
        {"100%%", {"a"}, "100%"},
        {"%%1", {"a"}, "%1"},
        {"%0 %2", {"a", "b"}, "%0 b"},
        {"%x", {"a"}, "%x"},
        {"50%", {"a"}, "50%"},
        {"%12", {"a"}, "a2"},
        {"%1", {nullptr}, ""},
        {"[%1]", {"%2"}, "[%2]"},
        {"%%%%", {}, "%%"},
        {"%%%", {}, "%%"},
        {"%%%1", {"a"}, "%a"},
        {"%3-%2-%1", {"a", "b", "c"}, "c-b-a"},
        {"no placeholders", {"a", "b"}, "no placeholders"},
        {"", {"a"}, ""},
        {"%9%8%1", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}, "981"},
        // Placeholders beyond the arguments passed become empty; nothing more is read.
        {"%1|%2|%3", {"a"}, "a||"},
        {"%2", {}, ""},
        {"%3 in %1", {"a", "b"}, " in a"},
    };
    for (const FormatCase &c : cases)
        EXPECT_EQ(FormatWith(c.pattern, c.args), c.expected) << "pattern " << c.pattern;
}

TEST(StringFormat, VariadicFormCountsItsArguments)
{
    StringOld s;
    // The count comes from the arguments themselves, so %3 becomes empty with two given.
    EXPECT_EQ(s.Format("%1/%2/%3", "a", std::string("b")), "a/b/");
    EXPECT_EQ(s.Format("%1%2", StringBase<char>("x"), nullptr), "x");
    EXPECT_EQ(s.Format("%1"), "");
    EXPECT_EQ(s.Format("plain"), "plain");
    // The pattern may be the string's own text.
    s = "<%1>";
    // The pattern points into s itself, so it has to be read to its end before the old text is
    // overwritten or released.
    EXPECT_EQ(s.Format(s.c_str(), "in"), "<in>");
}

TEST(StringFormat, NullPatternEmptiesTheString)
{
    StringOld s("text");
    EXPECT_EQ(s.Format(nullptr, "a"), "");
    s = "text";
    // The count of 5 has no array behind it, so the null pattern must end the call before an
    // argument is read. The cast picks the array form over the one for a variable list.
    EXPECT_TRUE(s.FormatV(nullptr, 5, static_cast<const char *const *>(nullptr)).empty());
}

namespace {
// A variable list does not know its own length. The count is both the last named parameter that
// va_start needs and the limit for FormatV; one that is too high would read arguments nobody
// passed.
StringOld FormatVarargs(const char *pattern, std::size_t count, ...)
{
    va_list args;
    va_start(args, count);
    StringOld s;
    s.FormatV(pattern, count, args);
    va_end(args);
    return s;
}
} // namespace

TEST(StringFormat, VariableListReadsOnlyTheCountGiven)
{
    EXPECT_EQ(FormatVarargs("%1-%2-%3", 2, "a", "b"), "a-b-");
    EXPECT_EQ(FormatVarargs("%1%9", 0), "");
    // The cast matters in a variable list, where nothing else converts the null to the pointer
    // type that is read back.
    EXPECT_EQ(FormatVarargs("%1, %2", 3, "a", static_cast<const char *>(nullptr), "c"), "a, ");
}

TEST(StringBaseChar, Assignments)
{
    StringBase<char> s("abc");
    s = static_cast<const char *>(nullptr);
    EXPECT_TRUE(s.empty());
    s = "abc";
    s = 'x';
    EXPECT_EQ(s, "x");
    // The length decides, not the NUL, so all three characters are kept.
    s.Assign("a\0b", 3);
    EXPECT_EQ(s.size(), 3u);
    EXPECT_EQ(s[1], '\0');
    // A null text empties the string whatever length comes with it.
    s.Assign(nullptr, 3);
    EXPECT_TRUE(s.empty());
    s = "self";
    const StringBase<char> &same = s;
    s = same;
    EXPECT_EQ(s, "self");
    s = StringBase<char>();
    EXPECT_TRUE(s.empty());
    s = std::string("std");
    EXPECT_EQ(s, "std");
}

TEST(StringBaseChar, AppendsNumbersAsDecimalText)
{
    StringBase<char> s("a");
    s += -5;
    EXPECT_EQ(s, "a-5");
    s = "";
    s += 4294967295u;
    EXPECT_EQ(s, "4294967295");
    s = "";
    // INT_MIN has no positive counterpart in an int, so a conversion that simply negates the value
    // would overflow.
    s += INT_MIN;
    EXPECT_EQ(s, "-2147483648");
    s = "";
    // The type chooses the form: an int 0 appends the digit, while 'c' below appends the character
    // and not its code.
    s += 0;
    s += 'c';
    s += "d";
    s += std::size_t(12);
    s += LLONG_MIN;
    EXPECT_EQ(s, "0cd12-9223372036854775808");
}

TEST(StringBaseChar, EmptyAndNewLineAreShared)
{
    // The addresses are compared, since equal texts alone would not show that both calls return
    // one object.
    EXPECT_EQ(&StringBase<char>::Empty(), &StringBase<char>::Empty());
    EXPECT_TRUE(StringBase<char>::Empty().empty());
    EXPECT_EQ(&vrn::NewLine(), &vrn::NewLine());
    EXPECT_EQ(vrn::NewLine(), "\n");
}

TEST(StringBaseChar, NewLineAfterShutDownIsCreatedAfresh)
{
    const StringBase<char> &before = vrn::NewLine();
    EXPECT_EQ(before, "\n");
    // This frees the separator that the reference above names, so it must not be read from here
    // on.
    vrn::ShutDown();
    EXPECT_EQ(vrn::Singleton::Count(), 0u);
    // The holder cleared the published pointer: the separator is made afresh,
    // with a holder of its own, instead of read from the freed one.
    EXPECT_EQ(vrn::NewLine(), "\n");
    EXPECT_EQ(vrn::Singleton::Count(), 1u);
    // Removes the separator just made again, so that the next test starts without it.
    vrn::ShutDown();
}

// Each test starts in the "C" locale and must end in it, because AssignWide may change the locale
// of the whole process while it converts. The check also runs after a skipped test.
class WideConversion : public ::testing::Test {
protected:
    void SetUp() override { std::setlocale(LC_CTYPE, "C"); }
    void TearDown() override
    {
        // The conversion leaves the locale it found.
        EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
    }
};

TEST_F(WideConversion, ConvertsToUtf8WithoutCuttingText)
{
    StringBase<char> s("old");
    s.AssignWide(StringBase<wchar_t>());
    EXPECT_TRUE(s.empty());
    s.AssignWide(StringBase<wchar_t>(L"plain"));
    EXPECT_EQ(s, "plain");
    // Only asks whether the locale exists. A failed call returns null and changes nothing, so the
    // check in TearDown still holds after the skip.
    if (!std::setlocale(LC_CTYPE, "en_US.UTF-8"))
        GTEST_SKIP() << "locale en_US.UTF-8 not available";
    // Back to "C" before converting: AssignWide has to reach UTF-8 without help from the caller's
    // locale.
    std::setlocale(LC_CTYPE, "C");
    s.AssignWide(StringBase<wchar_t>(L"\u20ac\u20ac\u20ac"));
    EXPECT_EQ(s, "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac");
    const wchar_t cjk[] = L"\u65e5\u672c\u8a9e\u306e\u6587\u5b57\u5217";
    // Seven characters of three bytes each make the 21 bytes expected below, three times the
    // length passed in.
    s.AssignWide(cjk, 7);
    EXPECT_EQ(s.size(), 21u);
    s.AssignWide(StringBase<wchar_t>(L"\U0001F600"));
    EXPECT_EQ(s, "\xf0\x9f\x98\x80");
    s.AssignWide(cjk, 2);
    EXPECT_EQ(s, "\xe6\x97\xa5\xe6\x9c\xac");
    s.AssignWide(static_cast<const wchar_t *>(nullptr), 4);
    EXPECT_TRUE(s.empty());
}

TEST_F(WideConversion, UnconvertibleTextBecomesOneQuestionMarkPerWideCharacter)
{
    // A lone surrogate has no UTF-8 form.
    const wchar_t bad[] = {L'a', L'\u00e9', static_cast<wchar_t>(0xD800), L'b', 0};
    StringBase<char> s;
    // One bad character spoils the whole text: the a and the b, which could be converted, become
    // question marks too, so four characters in give four out.
    s.AssignWide(bad, 4);
    EXPECT_EQ(s, "????");
}
