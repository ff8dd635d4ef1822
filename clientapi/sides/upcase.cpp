// Upper-casing in the runtime's code page. Single characters also map the
// seven accented pairs of the code page; strings change only a-z.
#include "upcase.h"

#include "runtime.h"

namespace ze {
namespace {

constexpr unsigned char kPairs[][2] = {
    {0xE4, 0xC4},
    {0xF6, 0xD6},
    {0xFC, 0xDC},
    {0x87, 0x80},
    {0x82, 0x90},
    {0xA4, 0xA5},
    {0x86, 0x8F},
};

} // namespace

std::uintptr_t IbmCharUpper(std::uintptr_t value)
{
    if (value < 0x10000) {
        unsigned char c = static_cast<unsigned char>(value & 0xFF);
        for (const auto &pair : kPairs)
            if (c == pair[0])
                return pair[1];
        return AsciiUpper(c);
    }
    for (unsigned char *p = reinterpret_cast<unsigned char *>(value); *p; ++p)
        *p = AsciiUpper(*p);
    return value;
}

int IbmCharUpperBuff(char *text, int n)
{
    for (int i = 0; i < n; ++i) {
        unsigned char *p = reinterpret_cast<unsigned char *>(text) + i;
        *p = AsciiUpper(*p);
    }
    return n;
}

int _memicmp(const void *a, const void *b, std::size_t n)
{
    const unsigned char *pa = static_cast<const unsigned char *>(a);
    const unsigned char *pb = static_cast<const unsigned char *>(b);
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(::mtoupper(pa[i]));
        unsigned char cb = static_cast<unsigned char>(::mtoupper(pb[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return 0;
}

} // namespace ze
