// Shared pieces of the INI profile tests: reading a value, the number an
// exception carries, a child process.
#ifndef INI_HELPERS_H
#define INI_HELPERS_H

#include "ini_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <string>
#include <vector>
#include <unistd.h>

#include "common/process.h"

inline std::string Read(vrn::ProfilingImpl &p, const std::string &key)
{
    vrn::StringBase<char> out("stale");
    p.ReadString(key, out);
    return out;
}

// The message number of the exception that f throws, or 0 when it throws none.
template<class F> int64_t ThrownNumber(F f)
{
    try {
        f();
    } catch (const vrn::Exception &e) {
        return e.GetCode();
    }
    return 0;
}

// The names in folder, in order; those beginning with "." only when asked.
inline std::vector<std::string> FolderNames(const std::string &folder, bool hidden = true)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(folder.c_str())) {
        while (const dirent *e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != ".." && (hidden || name[0] != '.'))
                names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Runs body in a forked child (a privilege drop or a hang must not reach the
// test program) and returns its exit code: body's result, 99 for an
// exception, -1 when the child did not end normally (an alarm of ten seconds
// ends one that hangs).
template<class F> int InChild(F body)
{
    testcommon::ForkedChild child([&](testcommon::ForkedChild &) {
        alarm(10);
        try {
            return body();
        } catch (...) {
            return 99;
        }
    });
    return child.Wait();
}

#endif
