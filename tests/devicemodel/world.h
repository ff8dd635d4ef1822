// Points the simulated runtime at one of the device model's test worlds.
#ifndef DKN_TEST_WORLD_H
#define DKN_TEST_WORLD_H

#include <cstdlib>
#include <string>

inline std::string WorldPath(const char *file) {
    return std::string(PARVEX_SOURCE_DIR) + "/tests/devicemodel/worlds/" + file;
}

inline void UseWorld(const char *file) { setenv("ZESIM_FILE", WorldPath(file).c_str(), 1); }

#endif
