// The asynchronous server paths in the 32-bit build: prints each case that
// completes otherwise than its synchronous call, and fails then.
#include <cstdio>

#include "async_paths.h"

int main()
{
    std::printf("pointer %u\n", unsigned(sizeof(void *)));
    int bad = 0;
    const bool opened = async_paths::RunAll([&](const char *name, const std::string &difference) {
        if (!difference.empty()) {
            ++bad;
            std::printf("MISMATCH %s: %s\n", name, difference.c_str());
        }
    });
    if (!opened) {
        std::printf("MISMATCH no server\n");
        return 1;
    }
    return bad ? 1 : 0;
}
