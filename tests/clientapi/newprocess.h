// Test helpers: child processes that take memory handles from libze.
#pragma once
#include <ze>

#include <memory>

#include "common/process.h"

// A child that takes up to `most` memory handles, tells how many it got and
// the last one, and holds them until it is killed or told to go on (then
// its exit releases them).
inline std::unique_ptr<testcommon::ForkedChild> TakeHandles(
    uint32_t most, uint32_t *count = nullptr, uint32_t *last = nullptr)
{
    auto child = std::make_unique<testcommon::ForkedChild>([most](testcommon::ForkedChild &self) {
        uint32_t got[2] = {0, 0};
        while (got[0] < most)
            if (uint32_t h = ZebAllocMem(0, 8)) {
                ++got[0];
                got[1] = h;
            } else {
                break;
            }
        self.Tell(got);
        self.AwaitGo();
        return 0;
    });
    uint32_t got[2] = {0, 0};
    if (!child->Hear(got))
        got[0] = got[1] = 0;
    if (count)
        *count = got[0];
    if (last)
        *last = got[1];
    return child;
}

// How many handles a new process gets.
inline uint32_t HandlesOfANewProcess()
{
    uint32_t n = 0;
    auto child = TakeHandles(UINT32_MAX, &n);
    child->Go();
    child->Wait();
    return n;
}
