// The text scanner: keywords, numbers, characters, identifiers, the end, and
// the token every error names.
#include <vrn>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using vrn::Parsing;

// A scanner over its own copy of the text, so a read past the NUL is a
// sanitizer report.
struct Scan {
    // The copy has no NUL until the body appends one. The scanner gets its pointer only after
    // that, because push_back may move the buffer and would leave an earlier pointer dangling.
    explicit Scan(const std::string &text) : buffer(text.begin(), text.end()), parsing(nullptr)
    {
        buffer.push_back('\0');
        parsing = Parsing(buffer.data());
    }
    // Characters between the start of the buffer and the scanner's position. The buffer must not
    // grow after construction, or the two pointers no longer belong together.
    long Offset() const { return static_cast<long>(parsing.position - buffer.data()); }

    std::vector<char> buffer;
    Parsing parsing;
};

// The outcome of one operation: its value or the error with its token.
struct Outcome {
    long long value = 0;
    long long error = 0;
    std::string token;
};

// Runs the operation at once and turns a vrn::Exception into data, so that one table can hold
// successes and failures. On an error value stays 0. An exception of another type passes through
// and fails the test.
Outcome Attempt(const std::function<long long()> &operation)
{
    Outcome o;
    try {
        o.value = operation();
    } catch (const vrn::Exception &e) {
        o.error = e.GetCode();
        o.token = e.argument1;
    }
    return o;
}

// What an operation should give: its result (only without error), the error
// with its token, and the position afterwards.
struct Want {
    long long result;
    long long error;
    const char *token;
    long offset;
};

// The value is compared only when no error is wanted, but token and position are checked either
// way. A success therefore needs "" as its wanted token, which is what Outcome starts with.
void ExpectOutcome(const Outcome &o, const Scan &s, const Want &want)
{
    EXPECT_EQ(o.error, want.error);
    if (want.error == 0) {
        EXPECT_EQ(o.value, want.result);
    }
    EXPECT_EQ(o.token, want.token);
    EXPECT_EQ(s.Offset(), want.offset);
}

// Entries are separated by tabs and ReadKeyword returns their place counted from one: read 1,
// write 2, reset 3.
const char kList[] = "read\twrite\treset";

// In mode 0 an abbreviation is enough if it fits one entry: "wr" gives 2, while "re" fits read and
// reset and throws 2025. Mode 0x800 wants the whole word, 0x400 lets digits take part, and 0x1
// skips blanks on both sides. A word that fits nothing gives -1 and stays unread, apart from
// blanks skipped before it; a text that does not begin with a word gives 0.
TEST(Scanner, ReadKeyword)
{
    // 26 letters and 6 more make 32, the longest word that is compared in full.
    const std::string word32 = "abcdefghijklmnopqrstuvwxyzabcdef";
    const std::string list32 = word32 + "\tother";
    struct Case {
        std::string text;
        const char *list;
        unsigned mode;
        Want want;
    } cases[] = {
        {"wr", kList, 0, {2, 0, "", 2}},
        {"re", kList, 0, {0, 2025, "re", 2}},
        {"write", kList, 0x800, {2, 0, "", 5}},
        {"wri", kList, 0x800, {-1, 0, "", 0}},
        {"re", kList, 0x800, {-1, 0, "", 0}},
        {"RESET", kList, 0x800, {3, 0, "", 5}},
        {"1read", kList, 0, {0, 0, "", 0}},
        {"", kList, 0, {0, 0, "", 0}},
        {"a1", "a1\tb", 0x400, {1, 0, "", 2}},
        {"a1", "a\tb", 0, {1, 0, "", 1}},
        {"a1", "a", 0x800, {1, 0, "", 1}},
        {"  WRITE  x", kList, 0x1, {2, 0, "", 9}},
        {"  xyz  ", kList, 0x1, {-1, 0, "", 2}},
        {"read", "", 0, {-1, 0, "", 0}},
        {"read", nullptr, 0, {-1, 0, "", 0}},
        // ambiguous even when one entry is the word itself
        {"read", "read\treader", 0, {0, 2025, "read", 4}},
        {"read", "read\treader", 0x800, {1, 0, "", 4}},
        {" Re, x", kList, 0x1, {0, 2025, "Re", 3}},
        // empty entries match nothing
        {"w", "\t\twrite\t", 0, {3, 0, "", 1}},
        // only 32 letters take part, the rest is consumed
        {word32 + "ghijklmn", list32.c_str(), 0x800, {1, 0, "", 40}},
        {word32 + "ghijklmn;", list32.c_str(), 0, {1, 0, "", 40}},
        {word32.substr(0, 31) + "x", list32.c_str(), 0, {-1, 0, "", 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\" mode " + std::to_string(c.mode));
        Scan s(c.text);
        Outcome o = Attempt([&] { return s.parsing.ReadKeyword(c.list, c.mode); });
        ExpectOutcome(o, s, c.want);
    }
}

// A maximum of 0 sets no limit below 32 bits, so 4294967295 passes and 4294967296 throws 2005.
// Mode 0x4 turns the overflow into 0xFFFFFFFF, but a maximum still applies afterwards: with 10 the
// same text throws again. The digits are consumed to the last one even when the value is too
// large, whereas a missing number throws 2020 without moving past the offending text.
TEST(Scanner, ReadDecimal)
{
    struct Case {
        const char *text;
        unsigned mode;
        unsigned maximum;
        Want want;
    } cases[] = {
        {"4294967295", 0, 0, {4294967295LL, 0, "", 10}},
        {"4294967296", 0, 0, {0, 2005, "4294967296", 10}},
        {"4294967296", 0x4, 0, {0xFFFFFFFFLL, 0, "", 10}},
        {"99999999999999999999x", 0x4, 0, {0xFFFFFFFFLL, 0, "", 20}},
        {"42949672950 rest", 0, 0, {0, 2005, "42949672950", 11}},
        {"4294967296", 0x4, 10, {0, 2005, "4294967296", 10}},
        {"12", 0, 10, {0, 2005, "12", 2}},
        {"10", 0, 10, {10, 0, "", 2}},
        {"0", 0, 0, {0, 0, "", 1}},
        {"007,", 0, 0, {7, 0, "", 3}},
        {"  42  ,", 0x1, 0, {42, 0, "", 6}},
        {"  42  ,", 0, 0, {0, 2020, "", 0}},
        {"x1 y", 0, 0, {0, 2020, "x1", 0}},
        {"-1", 0, 0, {0, 2020, "-1", 0}},
        {"", 0x1, 0, {0, 2020, "", 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\" mode " + std::to_string(c.mode));
        Scan s(c.text);
        Outcome o = Attempt([&] { return s.parsing.ReadDecimal(c.mode, c.maximum); });
        ExpectOutcome(o, s, c.want);
    }
}

// Eight digits count at most, and leading zeros are not among them: "0x00000000ffffffff" is read
// over all 18 characters, but "123456789" stops with 2005 after eight. A prefix without a digit
// behind it throws 2021 with the position already past the "0x". There is no mode, so a leading
// blank is an error.
TEST(Scanner, ReadHex)
{
    struct Case {
        const char *text;
        unsigned maximum;
        Want want;
    } cases[] = {
        {"0x1F", 0, {31, 0, "", 4}},
        {"0X1f-", 0, {31, 0, "", 4}},
        {"0", 0, {0, 0, "", 1}},
        {"0-", 0, {0, 0, "", 1}},
        {"FFFFFFFF", 0, {0xFFFFFFFFLL, 0, "", 8}},
        {"0x00000000ffffffff", 0, {0xFFFFFFFFLL, 0, "", 18}},
        {"123456789", 0, {0, 2005, "12345678", 8}},
        {"g", 0, {0, 2021, "g", 0}},
        {"0x", 0, {0, 2021, "0x", 2}},
        {"0xg h", 0, {0, 2021, "0xg", 2}},
        {" 1", 0, {0, 2021, "", 0}},
        {"1F0", 0xFF, {0, 2005, "1F0", 3}},
        {"FF", 0xFF, {0xFF, 0, "", 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        Scan s(c.text);
        Outcome o = Attempt([&] { return s.parsing.ReadHex(c.maximum); });
        ExpectOutcome(o, s, c.want);
    }
}

// Mode 0x80000 requires the braces, and 0x1 skips blanks around the whole. The first three groups
// are read as hex numbers with the limits of their fields, so "12345" is out of range for the
// second. The fourth group takes up to four digits and the last up to twelve, both filled with
// zeros from the left: "abc" becomes 0A BC and "abcde" becomes 00 00 00 0A BC DE. These two may be
// empty, the first three may not.
TEST(Scanner, ReadGuid)
{
    struct Case {
        const char *text;
        unsigned mode;
        std::uint32_t data1;
        std::uint16_t data2;
        std::uint16_t data3;
        std::uint8_t data4[8];
        Want want;
    } cases[] = {
        {"{12345678-9abc-def0-0102-030405060708}", 0x80000, 0x12345678, 0x9ABC, 0xDEF0,
            {1, 2, 3, 4, 5, 6, 7, 8}, {0, 0, "", 38}},
        {"  {12345678-9ABC-DEF0-0102-030405060708}  x", 0x80001, 0x12345678, 0x9ABC, 0xDEF0,
            {1, 2, 3, 4, 5, 6, 7, 8}, {0, 0, "", 42}},
        {"1-2-3-1-1", 0, 1, 2, 3, {0, 1, 0, 0, 0, 0, 0, 1}, {0, 0, "", 9}},
        {"1-2-3-abc-abcde", 0, 1, 2, 3, {0x0A, 0xBC, 0, 0, 0, 0x0A, 0xBC, 0xDE}, {0, 0, "", 15}},
        {"1-2-3-abcd-0123456789abcdef", 0, 1, 2, 3,
            {0xAB, 0xCD, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}, {0, 0, "", 23}},
        {"1-2-3--", 0, 1, 2, 3, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, "", 7}},
        {"0x1-0x2-3-4-5", 0, 1, 2, 3, {0, 4, 0, 0, 0, 0, 0, 5}, {0, 0, "", 13}},
        // failures
        {"{12345678-9abc-def0-0102-030405060708", 0x80000, 0, 0, 0, {}, {0, 2023, "", 37}},
        {"{12345678-9abc-def0-0102-030405060708] x", 0x80000, 0, 0, 0, {}, {0, 2023, "]", 37}},
        {"12345678-9abc-def0-0102-030405060708", 0x80000, 0, 0, 0, {},
            {0, 2023, "12345678-9abc-def0-0102-030405060708", 0}},
        {"12345678 9abc", 0, 0, 0, 0, {}, {0, 2023, "", 8}},
        {"1-2-3-12345-6", 0, 0, 0, 0, {}, {0, 2023, "5-6", 10}},
        {"1-2-3-4", 0, 0, 0, 0, {}, {0, 2023, "", 7}},
        {"1-12345-3-4-5", 0, 0, 0, 0, {}, {0, 2005, "12345", 7}},
        {"1--3-4-5", 0, 0, 0, 0, {}, {0, 2021, "-3-4-5", 2}},
        {"123456789-2-3-4-5", 0, 0, 0, 0, {}, {0, 2005, "12345678", 8}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        Scan s(c.text);
        vrn::Guid id;
        // A known pattern in each byte shows a field that a success forgot to write, and gives the
        // failure cases something to compare with.
        std::memset(&id, 0x5A, sizeof id);
        Outcome o = Attempt([&] {
            s.parsing.ReadGuid(id, c.mode);
            return 0;
        });
        ExpectOutcome(o, s, c.want);
        if (c.want.error == 0) {
            EXPECT_EQ(id.data1, c.data1);
            EXPECT_EQ(id.data2, c.data2);
            EXPECT_EQ(id.data3, c.data3);
            EXPECT_EQ(0, std::memcmp(id.data4, c.data4, 8));
        } else {
            // a failure leaves the identifier as it was
            std::uint8_t untouched[sizeof id];
            std::memset(untouched, 0x5A, sizeof untouched);
            EXPECT_EQ(0, std::memcmp(&id, untouched, sizeof id));
        }
    }
}

// Reads the identifier back from its raw bytes: a 32-bit field at 0, 16-bit fields at 4 and 6,
// then eight single bytes in the order of the text. Code that copies an identifier as 16 bytes
// depends on this layout.
TEST(Scanner, GuidLayout)
{
    static_assert(sizeof(vrn::Guid) == 16, "16-byte identifier");
    Scan s("01020304-0506-0708-090a-0b0c0d0e0f10");
    vrn::Guid id;
    s.parsing.ReadGuid(id, 0);
    std::uint8_t bytes[16];
    std::memcpy(bytes, &id, 16);
    EXPECT_EQ(vrn::GetUInt32(bytes), 0x01020304u);
    EXPECT_EQ(vrn::GetUInt16(bytes + 4), 0x0506u);
    EXPECT_EQ(vrn::GetUInt16(bytes + 6), 0x0708u);
    const std::uint8_t tail[8] = {9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(0, std::memcmp(bytes + 8, tail, 8));
}

TEST(Scanner, ExpectAndAccept)
{
    {
        Scan s("A");
        // Letter case counts unless mode 0x800000 is given, and a refused character leaves the
        // position alone.
        EXPECT_FALSE(s.parsing.Accept('a', 0));
        EXPECT_EQ(s.Offset(), 0);
        EXPECT_TRUE(s.parsing.Accept('a', 0x800000));
        EXPECT_EQ(s.Offset(), 1);
    }
    {
        Scan s("  x");
        EXPECT_FALSE(s.parsing.Accept(',', 0x1));
        EXPECT_EQ(s.Offset(), 2); // where the blank skipping put it
    }
    {
        Scan s(" , x");
        EXPECT_TRUE(s.parsing.Accept(',', 0x1));
        // Blanks are skipped before and after the comma: from 0 to the comma at 1, over it and the
        // blank at 2, to the x at 3.
        EXPECT_EQ(s.Offset(), 3);
    }
    {
        Scan s(" , x");
        s.parsing.Expect(',', 0x1);
        EXPECT_EQ(s.Offset(), 3);
        Outcome o = Attempt([&] {
            // A failing Expect names the token it met and does not consume it, so the caller can
            // still read the x.
            s.parsing.Expect('y', 0x1);
            return 0;
        });
        EXPECT_EQ(o.error, 2023);
        EXPECT_EQ(o.token, "x");
        EXPECT_EQ(s.Offset(), 3);
    }
    // The terminating NUL is no character to match: the scanner stays in the text.
    {
        Scan s("");
        EXPECT_FALSE(s.parsing.Accept('\0', 0));
        EXPECT_FALSE(s.parsing.Accept('\0', 0x800000));
        EXPECT_EQ(Attempt([&] {
            s.parsing.Expect('\0', 0x1);
            return 0;
        }).error,
            2023);
        EXPECT_EQ(s.Offset(), 0);
        EXPECT_TRUE(s.parsing.AtEnd(0));
    }
}

TEST(Scanner, End)
{
    {
        Scan s(" \t\r\n");
        // Without 0x1 blanks are text like any other, so the end is not reached until ExpectEnd
        // has skipped them.
        EXPECT_FALSE(s.parsing.AtEnd(0));
        EXPECT_EQ(s.Offset(), 0);
        s.parsing.ExpectEnd(0x1);
        EXPECT_TRUE(s.parsing.AtEnd(0));
        EXPECT_EQ(s.Offset(), 4);
    }
    // The token of a 2022 error is all that is left of the text, inner blanks and tabs included.
    // In mode 0 this can be a lone blank.
    struct Case {
        const char *text;
        unsigned mode;
        const char *token;
    } cases[] = {
        {" x", 0x1, "x"},
        {" x y\tz", 0x1, "x y\tz"},
        {" ", 0, " "},
    };
    for (const Case &c : cases) {
        Scan s(c.text);
        Outcome o = Attempt([&] {
            s.parsing.ExpectEnd(c.mode);
            return 0;
        });
        EXPECT_EQ(o.error, 2022) << c.text;
        EXPECT_EQ(o.token, c.token) << c.text;
    }
}

TEST(Scanner, TokenEnds)
{
    // token from "ab", the position at "c"
    Scan s("xx ab cd");
    // Offsets in the text: a is 3, b is 4, the blank 5 and c is 6. With the start at 3 and the
    // position at 6, mode 0x100000 ends the token at the next blank, 0x200000 at the position,
    // 0x300000 there too but without trailing blanks, and 0x400000 at the end of the text.
    Parsing &p = s.parsing;
    char *text = s.buffer.data();
    struct Case {
        long position;
        unsigned mode;
        const char *token;
    } cases[] = {
        {6, 0x100000, "ab"},
        {6, 0x200000, "ab "},
        {6, 0x300000, "ab"},
        {4, 0x300000, "a"},
        {6, 0x400000, "ab cd"},
        {6, 0x500000, "ab"},
        // an end before the start is taken to the next blank, whatever the mode
        {1, 0x200000, "ab"},
        {1, 0x300000, "ab"},
    };
    for (const Case &c : cases) {
        // Set anew for each case. SetPosition leaves the token's start alone, which is why the
        // start can be set first and the position may even lie before it.
        p.tokenStart = text + 3;
        p.SetPosition(text + c.position);
        EXPECT_EQ(p.GetToken(c.mode), c.token) << c.mode << " " << c.position;
    }
    // mode 0 keeps the end where it is
    p.tokenStart = text + 3;
    p.tokenEnd = text + 4;
    EXPECT_EQ(p.GetToken(0), "a");
    // An end before the start is corrected in the scanner itself and not just in the returned
    // text: tokenEnd moves from offset 1 to 5, the blank after "ab".
    p.tokenEnd = text + 1;
    EXPECT_EQ(p.GetToken(0), "ab");
    EXPECT_EQ(p.tokenEnd, text + 5);
    // line ends are blanks
    Scan lines("ab\r\ncd");
    EXPECT_EQ(lines.parsing.GetToken(0x100000), "ab");
    lines.parsing.SkipBlanks();
    EXPECT_EQ(lines.Offset(), 0);
    // Offset 2 is the carriage return. SkipBlanks passes it and the line feed and stops at the c,
    // offset 4, while the call before it stood on a letter and did not move.
    lines.parsing.SetPosition(lines.buffer.data() + 2);
    lines.parsing.SkipBlanks();
    EXPECT_EQ(lines.Offset(), 4);
}

TEST(Scanner, FreshScanners)
{
    // A scanner without a text holds null pointers, and GetToken has to answer with an empty text
    // instead of following them.
    Parsing empty;
    EXPECT_EQ(empty.tokenStart, nullptr);
    EXPECT_EQ(empty.position, nullptr);
    EXPECT_FALSE(empty.flag || empty.flag2 || empty.flag3);
    EXPECT_EQ(empty.GetToken(0), "");
    EXPECT_TRUE(empty.Hook1());
    EXPECT_TRUE(empty.Hook2());
    EXPECT_EQ(empty.Hook3(), 0);

    char text[] = "abc";
    Parsing p(text);
    EXPECT_EQ(p.tokenStart, text);
    EXPECT_EQ(p.tokenEnd, text);
    EXPECT_EQ(p.position, text);
    EXPECT_FALSE(p.flag || p.flag2 || p.flag3);
    try {
        // Start and end of the token are still equal here, so the first argument of the exception
        // is empty and the text given becomes the second.
        p.ThrowError(2026, "second");
        FAIL();
    } catch (const vrn::Exception &e) {
        EXPECT_EQ(e.GetCode(), 2026);
        EXPECT_EQ(e.argument1, "");
        EXPECT_EQ(e.argument2, "second");
        EXPECT_EQ(e.argument3, "");
    }
}

// Supplies the name and the prefix that what() puts in front of an error: "Parvex" and "QX" turn
// code 2005 into "Parvex: error QX2005". An object of it has to exist when the error texts below
// are built.
class Parvex : public vrn::Application {
public:
    Parvex() : vrn::Application("QX", "Parvex") {}
    int Run() override { return 0; }
};

// A caller reads a whole option line and goes on after an error.
TEST(Scanner, OptionLine)
{
    Parvex app;
    Scan s(" write 0x1F , 12 ");
    Parsing &p = s.parsing;
    EXPECT_EQ(p.ReadKeyword(kList, 0x1), 2);
    // ReadHex skips no blanks itself. This works because ReadKeyword in mode 0x1 has already
    // passed the blank after "write"; with mode 0 there, this call would throw 2021.
    EXPECT_EQ(p.ReadHex(0), 31u);
    EXPECT_TRUE(p.Accept(',', 0x1));
    try {
        // 12 is above the maximum of 10, but its digits are consumed before the error is thrown.
        // That lets the caller go on behind the bad number, and the end is found below.
        p.ReadDecimal(0x1, 10);
        FAIL();
    } catch (const vrn::Exception &e) {
        EXPECT_STREQ(e.what(), "Parvex: error QX2005 - value 12 out of range.");
    }
    EXPECT_TRUE(p.AtEnd(0x1));
    // Mode 0 is enough here, since the last blank has been passed by now.
    p.ExpectEnd(0);

    Scan r("re");
    try {
        r.parsing.ReadKeyword(kList, 0);
        FAIL();
    } catch (const vrn::Exception &e) {
        EXPECT_STREQ(e.what(), "Parvex: error QX2025 - specification is ambiguous: re.");
    }
}

} // namespace
