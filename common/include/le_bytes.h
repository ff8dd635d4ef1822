// Little-endian 16- and 32-bit values at any address of a byte buffer: the
// records of the client runtime, the shared segment and raw answers. Shared
// by libze, the device model and the program; part of no public interface.
#ifndef LE_BYTES_H
#define LE_BYTES_H

#include <cstddef>
#include <cstdint>

namespace le {

inline std::uint16_t Load16(const void *base, std::size_t offset = 0)
{
    const auto *p = static_cast<const std::uint8_t *>(base) + offset;
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t Load32(const void *base, std::size_t offset = 0)
{
    const auto *p = static_cast<const std::uint8_t *>(base) + offset;
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
        (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline void Store16(void *base, std::uint16_t v)
{
    auto *p = static_cast<std::uint8_t *>(base);
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void Store32(void *base, std::uint32_t v)
{
    auto *p = static_cast<std::uint8_t *>(base);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace le

#endif
