// Little-endian values at any address, for the shared segment and the
// records the facade and the sides write. Nothing here is exported.
#ifndef ZE_ZEBYTES_H
#define ZE_ZEBYTES_H

#include <stdint.h>

#include <le_bytes.h>

// Unaligned-safe access to shared bytes, by the tree's one helper.
inline uint32_t ZeLoad32(const void *p)
{
    return le::Load32(p);
}
inline void ZeStore32(void *p, uint32_t v)
{
    le::Store32(p, v);
}
inline uint64_t ZeLoad64(const void *p)
{
    return le::Load32(p) | uint64_t(le::Load32(p, 4)) << 32;
}
inline void ZeStore64(void *p, uint64_t v)
{
    le::Store32(p, uint32_t(v));
    le::Store32(static_cast<uint8_t *>(p) + 4, uint32_t(v >> 32));
}
inline uint16_t ZeLoad16(const void *p)
{
    return le::Load16(p);
}
inline void ZeStore16(void *p, uint16_t v)
{
    le::Store16(p, v);
}

#endif
