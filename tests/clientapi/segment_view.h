// Test helper: a second, direct view of libze's shared segment (white-box
// checks of the header, the table and the block links).
#pragma once
#include <stdint.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>

// Counts the blocks on a segment's free chain, walked with bounds and
// independently of the library; -1 when the chain is broken.
inline int CountFreeBlocks(const uint8_t *base)
{
    uint32_t first;
    memcpy(&first, base + 12, 4);
    uint64_t b = uint64_t(first) + 1;
    int count = 0;
    while (b < 8192) {
        uint16_t link;
        memcpy(&link, base + b * 32, 2);
        if (link == 0 || ++count > 8192)
            return -1;
        b += link;
    }
    return count;
}

struct SegmentView {
    uint8_t *base = nullptr;
    SegmentView()
    {
        int id = shmget(0x41076D05, 0, 0);
        if (id >= 0) {
            void *p = shmat(id, nullptr, 0);
            if (p != reinterpret_cast<void *>(-1))
                base = static_cast<uint8_t *>(p);
        }
    }
    ~SegmentView()
    {
        if (base)
            shmdt(base);
    }
    SegmentView(const SegmentView &) = delete;
    SegmentView &operator=(const SegmentView &) = delete;
    bool ok() const { return base != nullptr; }
    uint32_t u32(uint32_t off) const
    {
        uint32_t v;
        memcpy(&v, base + off, 4);
        return v;
    }
    void setU32(uint32_t off, uint32_t v) { memcpy(base + off, &v, 4); }
    uint16_t link(uint32_t block) const
    {
        uint16_t v;
        memcpy(&v, base + block * 32, 2);
        return v;
    }
    uint32_t capacity() const { return u32(0); }
    uint32_t highWater() const { return u32(4); }
    uint32_t tableOffset() const { return u32(8); }
    uint32_t firstFree() const { return u32(12); }
    int freeBlocks() const { return CountFreeBlocks(base); }
    uint32_t entryType(uint32_t handle) const { return u32(tableOffset() + (handle - 16) * 8); }
    uint32_t entryOffset(uint32_t handle) const
    {
        return u32(tableOffset() + (handle - 16) * 8 + 4);
    }
};
