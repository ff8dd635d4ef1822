// CRC-32 over the reflected table of polynomial 0xEDB88320.
#include "checksum32.h"

#include <array>

namespace ze {
namespace {

constexpr std::array<std::uint32_t, 256> MakeTable()
{
    std::array<std::uint32_t, 256> t {};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

} // namespace

void UpdateCrc(std::uint32_t *state, const void *data, std::size_t length)
{
    const unsigned char *p = static_cast<const unsigned char *>(data);
    std::uint32_t s = *state;
    for (std::size_t i = 0; i < length; ++i)
        s = kTable[(s ^ p[i]) & 0xFF] ^ (s >> 8);
    *state = s;
}

std::uint32_t BeginCrc()
{
    return 1;
}

void EndCrc()
{
}

} // namespace ze
