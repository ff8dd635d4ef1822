// The text scanner: keywords, numbers, characters, identifiers, the end.
#include "vrn/parsing.h"

#include "vrn/exception.h"
#include "vrn/system.h"

#include <cstring>
#include <functional>

namespace vrn {

namespace {

// Character classes in ASCII: the text may hold any byte, and the locale
// must not change what a specification means.
bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

char ToLower(char c)
{
    // Bytes outside A to Z pass through unchanged, including those above 127.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The value of a hexadecimal digit, -1 for any other character.
int HexValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool LineEndsAreBlanks()
{
    SystemInfoImpl *info = nullptr;
    GetSystemInfo(info);
    bool blanks = SystemInfoImpl::LineEndsAreBlanks(info);
    ReleaseSystemInfo(info);
    return blanks;
}

bool IsBlank(char c)
{
    if (c == ' ' || c == '\t')
        return true;
    // Whether a line end is a blank depends on the system information, which is fetched and
    // released again for each such character.
    if (c == '\r' || c == '\n')
        return LineEndsAreBlanks();
    return false;
}

bool Before(const char *a, const char *b)
{
    // std::less orders any two pointers, even when they do not point into the same text, where a
    // plain comparison promises nothing.
    return std::less<const char *>()(a, b);
}

// The terminating NUL is never a character to match: stepping over it
// would leave the scanner outside the text.
bool SameCharacter(char at, char c, unsigned mode)
{
    if (at == '\0')
        return false;
    if (mode & Parsing::IgnoreCase)
        return ToLower(at) == ToLower(c);
    return at == c;
}

// Letters of a word beyond this many are still consumed but take no part in the comparison.
constexpr std::size_t kStoredWord = 32;

} // namespace

// Without a text, GetToken gives an empty string, but the reading methods dereference position and
// must not be called.
Parsing::Parsing()
    : flag(false), tokenStart(nullptr), tokenEnd(nullptr), position(nullptr), flag2(false),
      flag3(false)
{
}

// The scanner points into the caller's text and does not copy it, so the text must end in NUL and
// outlive the scanner.
Parsing::Parsing(char *text)
    : flag(false), tokenStart(text), tokenEnd(text), position(text), flag2(false), flag3(false)
{
}

Parsing::~Parsing()
{
}

bool Parsing::Hook1()
{
    return true;
}

bool Parsing::Hook2()
{
    return true;
}

std::intptr_t Parsing::Hook3()
{
    return 0;
}

char *Parsing::NextBlank(char *p) const
{
    if (!p)
        return p;
    while (*p != '\0' && !IsBlank(*p))
        ++p;
    return p;
}

void Parsing::SkipBlanks()
{
    // NUL is not a blank, so the loop cannot run past the end of the text.
    while (IsBlank(*position))
        ++position;
}

void Parsing::SetTokenEnd(unsigned mode)
{
    switch (mode & TokenEndMask) {
    case TokenToBlank:
        tokenEnd = NextBlank(tokenStart);
        break;
    case TokenToPosition:
        tokenEnd = position;
        break;
    case TokenToNearer: {
        char *blank = NextBlank(tokenStart);
        // Takes whichever comes first, the scan position or the next blank.
        tokenEnd = Before(position, blank) ? position : blank;
        break;
    }
    default:
        tokenEnd = tokenStart ? tokenStart + std::strlen(tokenStart) : tokenStart;
        break;
    }
}

// Mode 0 keeps the end that an earlier step set, and any other mode computes it anew.
StringBase<char> Parsing::GetToken(unsigned mode)
{
    if (mode != 0)
        SetTokenEnd(mode);
    if (!tokenStart)
        return StringBase<char>();
    // An end before the start (the position was set back) would be a
    // negative length, whatever mode put it there.
    if (Before(tokenEnd, tokenStart))
        tokenEnd = NextBlank(tokenStart);
    return StringBase<char>(tokenStart, static_cast<std::size_t>(tokenEnd - tokenStart));
}

// Reports the current token, so callers set tokenStart and tokenEnd first. It does not return, and
// the code after each call relies on that.
void Parsing::ThrowError(long number, const char *argument2)
{
    StringBase<char> token = GetToken(0);
    StringBase<char> second;
    second = argument2;
    throw Exception(number, token, second);
}

void Parsing::ThrowBadSpecification()
{
    tokenStart = position;
    SetTokenEnd(TokenToBlank);
    ThrowError(2023);
}

// Returns the 1-based place of the word in a tab-separated list, 0 if no word starts here, or -1
// if it is unknown. List entries must be lower case, since only the word is folded. Without
// WholeKeyword an unambiguous beginning is enough: with the entries start and stop, "sto" gives 2
// and "st" throws 2025.
int Parsing::ReadKeyword(const char *list, unsigned mode)
{
    if (mode & SkipSpace)
        SkipBlanks();
    tokenStart = position;

    char word[kStoredWord];
    std::size_t stored = 0;
    for (;;) {
        char c = *position;
        if (!IsLetter(c) && !((mode & DigitsInWords) && IsDigit(c)))
            break;
        if (stored < kStoredWord)
            word[stored++] = ToLower(c);
        ++position;
    }
    if (stored == 0)
        return 0;

    int result = -1;
    int index = 1;
    // Without WholeKeyword the loop goes on after a hit, because only a look at the remaining
    // entries can show that the beginning is ambiguous.
    for (const char *entry = list ? list : ""; result < 0 || !(mode & WholeKeyword); ++index) {
        // Word characters are never tab or NUL, so the comparison stops inside
        // the entry.
        std::size_t same = 0;
        while (same < stored && entry[same] == word[same])
            ++same;
        if (same == stored) {
            bool whole = entry[stored] == '\t' || entry[stored] == '\0';
            if (mode & WholeKeyword) {
                if (whole)
                    result = index;
            } else if (result > 0) {
                tokenEnd = position;
                ThrowError(2025);
            } else {
                result = index;
            }
        }
        while (*entry != '\t' && *entry != '\0')
            ++entry;
        if (*entry == '\0')
            break;
        ++entry;
    }

    // An unknown word is given back, so the caller can try to read it as something else.
    if (result < 0)
        position = tokenStart;
    if (mode & SkipSpace)
        SkipBlanks();
    return result;
}

std::uint32_t Parsing::ReadDecimal(unsigned mode, unsigned maximum)
{
    if (mode & SkipSpace)
        SkipBlanks();
    tokenStart = position;
    if (!IsDigit(*position)) {
        SetTokenEnd(TokenToBlank);
        ThrowError(2020);
    }
    std::uint32_t value = 0;
    bool overflow = false;
    for (; IsDigit(*position); ++position) {
        std::uint32_t digit = static_cast<std::uint32_t>(*position - '0');
        if (overflow)
            continue;
        // Tests before multiplying, so value cannot wrap. At 429496729 a digit 5 still fits and
        // gives 4294967295, but for a digit 6 the bound falls to 429496728 and overflow is set.
        // The remaining digits are still consumed, so position ends after the whole number.
        if (value > (0xFFFFFFFFu - digit) / 10)
            overflow = true;
        else
            value = value * 10 + digit;
    }
    if (overflow) {
        if (!(mode & SaturateDecimal)) {
            SetTokenEnd(TokenToPosition);
            ThrowError(2005);
        }
        value = 0xFFFFFFFFu;
    }
    // A maximum of 0 means no limit. A saturated value is checked too, so a smaller maximum still
    // rejects it.
    if (maximum != 0 && value > maximum) {
        SetTokenEnd(TokenToPosition);
        ThrowError(2005);
    }
    if (mode & SkipSpace)
        SkipBlanks();
    return value;
}

std::uint32_t Parsing::ReadHex(unsigned maximum)
{
    tokenStart = position;
    // The prefix is optional and does not count as a digit, so "0x" alone ends in error 2021.
    if (position[0] == '0' && (position[1] == 'x' || position[1] == 'X'))
        position += 2;
    std::uint32_t value = 0;
    bool any = false;
    for (int digit; (digit = HexValue(*position)) >= 0; ++position) {
        // Above this value the top four bits are in use and the shift would lose them. Leading
        // zeros do no harm, since the value is tested and not the number of digits.
        if (value > 0x0FFFFFFFu) {
            SetTokenEnd(TokenToPosition);
            ThrowError(2005);
        }
        value = (value << 4) | static_cast<std::uint32_t>(digit);
        any = true;
    }
    if (!any) {
        SetTokenEnd(TokenToBlank);
        ThrowError(2021);
    }
    if (maximum != 0 && value > maximum) {
        SetTokenEnd(TokenToPosition);
        ThrowError(2005);
    }
    return value;
}

void Parsing::Expect(char c, unsigned mode)
{
    if (!Accept(c, mode))
        ThrowBadSpecification();
}

// With SkipSpace the blanks before the character stay consumed even when it does not match.
bool Parsing::Accept(char c, unsigned mode)
{
    if (mode & SkipSpace)
        SkipBlanks();
    if (!SameCharacter(*position, c, mode))
        return false;
    ++position;
    if (mode & SkipSpace)
        SkipBlanks();
    return true;
}

bool Parsing::AtEnd(unsigned mode)
{
    if (mode & SkipSpace)
        SkipBlanks();
    return *position == '\0';
}

void Parsing::ExpectEnd(unsigned mode)
{
    if (AtEnd(mode))
        return;
    // The error token is the whole unread rest of the text, blanks included.
    tokenStart = position;
    SetTokenEnd(TokenToEnd);
    ThrowError(2022);
}

// Reads up to count digits and right-aligns them. The count must be even and at most 12, the size
// of the digit array. Fewer digits leave zeros in front: with a count of 4, "abc" gives the bytes
// 0a and bc. No digits at all gives zeros without an error.
void Parsing::ReadHexBytes(std::uint8_t *bytes, unsigned count)
{
    int digits[12];
    unsigned n = 0;
    for (int d; n < count && (d = HexValue(*position)) >= 0; ++position)
        digits[n++] = d;
    unsigned size = count / 2;
    std::memset(bytes, 0, size);
    // The last digit is the low half of the last byte.
    for (unsigned k = 0; k < n; ++k) {
        unsigned shift = (k % 2) * 4;
        bytes[size - 1 - k / 2] |= static_cast<std::uint8_t>(digits[n - 1 - k] << shift);
    }
}

void Parsing::ReadGuid(Guid &out, unsigned mode)
{
    if (mode & SkipSpace)
        SkipBlanks();
    if (mode & InBraces)
        Expect('{', 0);
    // Read into a copy: a failure leaves the caller's identifier as it was.
    Guid id;
    id.data1 = ReadHex(0);
    Expect('-', 0);
    // The limit makes the cast to 16 bits lossless.
    id.data2 = static_cast<std::uint16_t>(ReadHex(0xFFFF));
    Expect('-', 0);
    id.data3 = static_cast<std::uint16_t>(ReadHex(0xFFFF));
    Expect('-', 0);
    // The first two bytes of data4 come from this group and the other six from the next. A surplus
    // digit stays unread, so the Expect that follows rejects it.
    ReadHexBytes(id.data4, 4);
    Expect('-', 0);
    ReadHexBytes(id.data4 + 2, 12);
    if (mode & InBraces)
        Expect('}', 0);
    out = id;
    if (mode & SkipSpace)
        SkipBlanks();
}

} // namespace vrn
