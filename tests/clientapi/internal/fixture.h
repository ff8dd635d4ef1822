// Shared helpers of the white-box tests of libze's core.
#pragma once
#include "internal.h"

#include <gtest/gtest.h>

#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <vector>

// Holds the segment lock and keeps the segment attached for a test.
struct SegmentHeld {
    SegmentHeld() {
        held = EnterSharedMemAccessGlobal();
        attached = held && AttachSharedMem();
    }
    ~SegmentHeld() {
        if (held)
            LeaveSharedMemAccessGlobal();
    }
    bool held = false;
    bool attached = false;
};

inline uint16_t LinkOf(uint32_t block) { return ZeLoad16(gpbSharedMem + block * kBlockSize); }
inline void SetLinkOf(uint32_t block, uint16_t v) { ZeStore16(gpbSharedMem + block * kBlockSize, v); }
inline uint32_t BlockOf(const void *data) {
    return uint32_t((static_cast<const uint8_t *>(data) - gpbSharedMem - 2) / kBlockSize);
}
inline std::vector<uint8_t> Snapshot() { return std::vector<uint8_t>(gpbSharedMem, gpbSharedMem + kSegmentSize); }

// Counts the blocks on the free chain, independently of the library; -1 when
// the chain is broken.
inline int FreeBlockCount() {
    uint64_t b = uint64_t(ZeLoad32(gpbSharedMem + kHdrFirstFreeBlock)) + 1;
    int count = 0;
    while (b < kBlockCount) {
        uint16_t link = LinkOf(uint32_t(b));
        if (link == 0 || ++count > int(kBlockCount))
            return -1;
        b += link;
    }
    return count;
}

// Blocks of a run with `bytes` of data.
inline uint32_t BlocksFor(uint32_t bytes) { return (bytes + 2 + kBlockSize - 1) / kBlockSize; }
