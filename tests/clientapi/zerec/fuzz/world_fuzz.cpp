// libFuzzer target: the world file parser never crashes, and a parse either
// gives a world or a line-numbered message and leaves the old world alone.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/simworld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    zesim::World w;
    w.networkError = 12345;
    std::string error;
    if (zesim::ParseWorld(text, w, error)) {
        for (const zesim::Port &p : w.local.ports)
            if (p.name.empty() || p.name.size() > zesim::kLocalPortNameMax || p.number > 0xFFFF)
                __builtin_trap();
        for (const zesim::Server &s : w.servers)
            for (const zesim::Port &p : s.ports.ports)
                if (p.name.empty() || p.name.size() > zesim::kServerPortNameMax)
                    __builtin_trap();
    } else if (error.empty() || w.networkError != 12345) {
        __builtin_trap();
    }
    return 0;
}
