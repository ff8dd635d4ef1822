// Upper-casing in the runtime's code page and a case-insensitive byte
// comparison (library-internal).
#ifndef ZE_UPCASE_H
#define ZE_UPCASE_H

#include <cstddef>
#include <cstdint>

namespace ze {

// The one ASCII rule of names and keys: a-z to A-Z, every other byte as it is.
constexpr char AsciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}
constexpr unsigned char AsciiUpper(unsigned char c)
{
    return static_cast<unsigned char>(AsciiUpper(static_cast<char>(c)));
}

// A value below 0x10000 is one character: its low byte comes back
// upper-cased (0 to 255). Any other value is the address of a NUL-terminated
// string, whose a-z are upper-cased in place; the address comes back.
std::uintptr_t IbmCharUpper(std::uintptr_t value);

// Upper-cases a-z in the n bytes at text; n of 0 or less changes nothing.
int IbmCharUpperBuff(char *text, int n);

// Compares n bytes after upper-casing each; -1, 0 or 1.
int _memicmp(const void *a, const void *b, std::size_t n);

} // namespace ze

#endif
