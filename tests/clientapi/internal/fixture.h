// Shared helpers of the white-box tests of libze's core.
#pragma once
#include "callframe.h"
#include "hostshare.h"
#include "locks.h"
#include "memhandles.h"
#include "zebytes.h"
#include "runtime.h"
#include "../segment_view.h"

#include <gtest/gtest.h>

#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <vector>

// Every case starts as in a fresh process of a fresh IPC namespace: this
// process's handles released as at its exit, the segment and both semaphore
// sets removed and unregistered, the remote slots, the actions and the call state cleared.
inline void StartAfresh()
{
    ReleaseAllHandles();
    DetachSharedMem();
    const int segment = shmget(GetIpcKey('M'), 0, 0);
    if (segment >= 0)
        shmctl(segment, IPC_RMID, nullptr);
    RemoveSemaphoreSet(&gSharedMemSemaphoreID);
    RemoveSemaphoreSet(&gApiSemaphoreID);
    for (char letter : {'M', 'A'}) {
        const int set = semget(GetIpcKey(letter), 0, 0);
        if (set >= 0)
            semctl(set, 0, IPC_RMID);
    }
    for (intptr_t &slot : aiSemaphores)
        slot = 1;
    FreeRemoteSystems();
    // Uncollected actions go, and action ids start again at -2.
    for (int32_t id = -2; id >= -0x7FFF; --id)
        FreeAction(LookUpAction(id));
    for (int32_t id = 0; id != -0x7FFF;) {
        AsyncAction *a = CreateAction();
        if (!a)
            break;
        id = a->id;
        FreeAction(a);
    }
    ResetCallContext();
    StoreLastError(0);
}

class FreshStart : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { StartAfresh(); }
};
inline const bool kFreshStartInstalled =
    (::testing::UnitTest::GetInstance()->listeners().Append(new FreshStart), true);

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
