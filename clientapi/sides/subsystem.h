// The subsystem record of a handle, as the shared segment holds it: read by
// the facade and by a network side. Nothing here is exported.
#ifndef ZE_SUBSYSTEM_H
#define ZE_SUBSYSTEM_H

#include <stddef.h>
#include <stdint.h>

// Bits of a subsystem record's flags: a server reached through this
// process's remote slot, and a network subsystem.
constexpr uint32_t kSubsystemRemoteSlot = 0x02;
constexpr uint32_t kSubsystemNetwork = 0x80;

// Subsystem record (44 bytes, shared layout; lies unaligned in the segment).
struct __attribute__((packed)) SubSystemRecord {
    uint32_t subsystemFlags; // bits 0-2 type (1 local); 2 remote slot; 0x82 network
    uint32_t optionBits;
    uint32_t defaultFlags;
    uint32_t reserved12;
    uint32_t reserved16;
    uint32_t remoteHandle;
    uint8_t networkData[16]; // the network side's
    uint32_t remoteSlot;
};
static_assert(sizeof(SubSystemRecord) == 44, "SubSystemRecord is 44 bytes");
static_assert(offsetof(SubSystemRecord, remoteHandle) == 20, "layout");
static_assert(offsetof(SubSystemRecord, remoteSlot) == 40, "layout");

#endif
