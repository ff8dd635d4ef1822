// vrn: the text scanner over option values and specifications.
#ifndef VRN_PARSING_H
#define VRN_PARSING_H

#include "vrn/string.h"

#include <cstdint>

namespace vrn {

// A 16-byte identifier: a 32-bit value and two 16-bit values in the machine's
// byte order, then eight bytes.
struct Guid {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
};

// Scans a NUL-terminated text it does not own (the text must outlive it). The
// token is the piece of text the last operation looked at; every error is a
// vrn::Exception with the token as its first argument, and leaves the
// positions where the failed operation put them, so scanning may go on.
class Parsing {
public:
    // Mode bits; each operation reads only the bits named at it.
    enum : unsigned {
        SkipSpace = 0x1,            // blanks before, and after what was consumed
        SaturateDecimal = 0x4,      // ReadDecimal: overflow gives 0xFFFFFFFF
        DigitsInWords = 0x400,      // ReadKeyword: digits belong to words
        WholeKeyword = 0x800,       // ReadKeyword: no abbreviations
        InBraces = 0x80000,         // ReadGuid: {...}
        TokenToBlank = 0x100000,    // SetTokenEnd: next blank from the token start
        TokenToPosition = 0x200000, // SetTokenEnd: current position
        TokenToNearer = 0x300000,   // SetTokenEnd: the nearer of both
        TokenEndMask = 0x300000,
        TokenToEnd = 0x400000, // non-zero mode without selector: end of the text
        IgnoreCase = 0x800000  // Expect, Accept
    };

    Parsing();
    explicit Parsing(char *text);
    virtual ~Parsing();

    // For derived scanners; the scanner itself never calls them.
    virtual bool Hook1();
    virtual bool Hook2();
    virtual std::intptr_t Hook3();

    void SetPosition(char *p) { position = p; }
    void SkipBlanks();
    void SetTokenEnd(unsigned mode);
    StringBase<char> GetToken(unsigned mode);

    [[noreturn]] void ThrowError(long number, const char *argument2 = nullptr);
    [[noreturn]] void ThrowBadSpecification();

    // list: lower-case keywords separated by tabs. The 1-based index of the
    // entry, 0 when no word starts here, -1 when no entry matches (the word is
    // then left unread).
    int ReadKeyword(const char *list, unsigned mode);
    // maximum 0: no limit.
    std::uint32_t ReadDecimal(unsigned mode, unsigned maximum);
    // An optional 0x or 0X in front; maximum 0: no limit.
    std::uint32_t ReadHex(unsigned maximum);
    void Expect(char c, unsigned mode);
    bool Accept(char c, unsigned mode);
    bool AtEnd(unsigned mode);
    void ExpectEnd(unsigned mode);
    // XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX, in braces with InBraces.
    void ReadGuid(Guid &out, unsigned mode);

    // Open to derived scanners; the operations here neither read nor write them.
    bool flag;
    char *tokenStart;
    char *tokenEnd; // exclusive
    char *position; // next character to read
    bool flag2;
    bool flag3;

private:
    // The first character at or after p that is NUL or a blank.
    char *NextBlank(char *p) const;
    // Up to count hexadecimal digits, right-aligned big-endian into bytes.
    void ReadHexBytes(std::uint8_t *bytes, unsigned count);
};

} // namespace vrn

#endif
