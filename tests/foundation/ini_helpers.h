// Shared pieces of the INI profile tests: reading a value, the number an
// exception carries, a child process.
#ifndef INI_HELPERS_H
#define INI_HELPERS_H

#include "ini_text.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>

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

// Runs body in a child process (a privilege drop or a hang must not reach the
// test program) and returns its exit code: body's result, or -1 when the
// child did not end normally (an alarm of ten seconds ends one that hangs).
template<class F> int InChild(F body)
{
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(10);
        int code = 99;
        try {
            code = body();
        } catch (...) {
        }
        _exit(code);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

#endif
