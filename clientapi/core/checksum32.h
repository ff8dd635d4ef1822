// CRC-32 update over the reflected IEEE 802.3 table (library-internal).
#ifndef ZE_CHECKSUM32_H
#define ZE_CHECKSUM32_H

#include <cstddef>
#include <cstdint>

namespace ze {

// Runs the CRC over the bytes; the state is neither started nor inverted
// here (0xFFFFFFFF and a final inversion give the standard CRC-32).
void UpdateCrc(std::uint32_t *state, const void *data, std::size_t length);

// Companions kept for the runtime's callers: BeginCrc gives 1, EndCrc does
// nothing.
std::uint32_t BeginCrc();
void EndCrc();

} // namespace ze

#endif
