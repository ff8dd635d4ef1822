// Shared helpers of the white-box tests of libze's core.
#pragma once
#include "internal.h"
#include "../segment_view.h"

#include <gtest/gtest.h>

#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <vector>

// Holds the segment lock and keeps the segment attached for a test.
struct SegmentHeld {
    SegmentHeld()
    {
        held = EnterSharedMemAccessGlobal();
        attached = held && AttachSharedMem();
    }
    ~SegmentHeld()
    {
        if (held)
            LeaveSharedMemAccessGlobal();
    }
    bool held = false;
    bool attached = false;
};

inline uint16_t LinkOf(uint32_t block)
{
    return ZeLoad16(gpbSharedMem + block * kBlockSize);
}
inline void SetLinkOf(uint32_t block, uint16_t v)
{
    ZeStore16(gpbSharedMem + block * kBlockSize, v);
}
inline uint32_t BlockOf(const void *data)
{
    return uint32_t((static_cast<const uint8_t *>(data) - gpbSharedMem - 2) / kBlockSize);
}
inline std::vector<uint8_t> Snapshot()
{
    return std::vector<uint8_t>(gpbSharedMem, gpbSharedMem + kSegmentSize);
}

inline int FreeBlockCount()
{
    return CountFreeBlocks(gpbSharedMem);
}

// Blocks of a run with `bytes` of data.
inline uint32_t BlocksFor(uint32_t bytes)
{
    return (bytes + 2 + kBlockSize - 1) / kBlockSize;
}
