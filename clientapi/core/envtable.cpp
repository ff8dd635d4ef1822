// The configuration value table. Rows keep the last value recorded for the
// life of the process.
#include "envtable.h"

#include <cstdlib>
#include <cstring>

#include "callframe.h"

namespace ze {

// The loopback name stands for the local machine in both host rows.
EnvValue gaevZE[kEnvValueCount] = {
    {0, "ZEPORTNAME", nullptr, "/dev/ttyS"},
    {1, "ZECOM", nullptr, "*,*,/D,/D"},
    {2, "SUBSYSTEM", nullptr, "Kernel,ZeLan"},
    {3, "HOSTNAME", nullptr, "localhost"},
    {4, "ZESERVERNAME", nullptr, "localhost"},
    {5, "IPPORT", nullptr, "22347"},
    {6, "BAUDRATE", nullptr, "19200"},
    {7, "ZEPORTENUM", nullptr, "DIGIT"},
    {8, "ZEPORT", nullptr, "Com,USB"},
    {9, "ZELPT", nullptr, "/D,/D,/D,/D"},
    {10, "ZELANG", nullptr, "FALSE"},
    {11, "CONNECTTIMEOUT", nullptr, "10"},
};

int GetEnvValueCount()
{
    return kEnvValueCount;
}

namespace {

bool BeginsWith(const char *text, const char *prefix)
{
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

void Record(EnvValue &row, const char *value)
{
    char *copy = strdup(value);
    if (!copy)
        return; // the old value stays
    std::free(row.current);
    row.current = copy;
}

} // namespace

long SetEnvValue(unsigned row, const char *value)
{
    SetCallError(0);
    if (row >= static_cast<unsigned>(kEnvValueCount)) {
        SetCallError(ZEB_ERR_INVALID_PARAM);
        return -1;
    }
    EnvValue &r = gaevZE[row];
    if (!value || !*value) {
        Record(r, r.def);
        return static_cast<long>(std::strlen(r.def));
    }
    if (!BeginsWith(r.current, value))
        Record(r, value);
    return static_cast<long>(std::strlen(value));
}

const char *GetEnvValue(unsigned row)
{
    return row < static_cast<unsigned>(kEnvValueCount) ? gaevZE[row].current : nullptr;
}

} // namespace ze
