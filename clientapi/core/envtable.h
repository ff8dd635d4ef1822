// The table of the twelve configuration values of the runtime profile
// (library-internal). Every value read from the profile is recorded here.
#ifndef ZE_ENVTABLE_H
#define ZE_ENVTABLE_H

#include <cstdint>

namespace ze {

struct EnvValue {
    std::uint32_t index;
    const char *name;
    char *current; // owned copy; null until first recorded
    const char *def;
};

constexpr int kEnvValueCount = 12;
extern EnvValue gaevZE[kEnvValueCount];

int GetEnvValueCount();

// Records a value in a row and clears the call error first. A row above 11:
// call error 4, `ZEB_ERR_INVALID_PARAM`, and -1. A non-empty value replaces
// the current one unless
// that already begins with it (its length is the result); a null or empty
// value records the row's default (the default's length).
long SetEnvValue(unsigned row, const char *value);

// The row's current value, null when none was recorded.
const char *GetEnvValue(unsigned row);

} // namespace ze

#endif
