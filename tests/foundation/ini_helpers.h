// Shared pieces of the INI profile tests: a profile over a text in memory and
// the text a profile would write.
#ifndef INI_HELPERS_H
#define INI_HELPERS_H

#include <vrn>

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>

// A file profile whose "file" is a text: Parse reads it, Save writes into it.
class TextIni : public vrn::ProfilingIni {
public:
    explicit TextIni(const std::string &text = std::string()) : file(text) { Parse(); }
    bool ReadFile(vrn::StringBase<char> &out) override
    {
        out = file;
        return !file.empty();
    }
    bool WriteFile(const vrn::StringBase<char> &text) override
    {
        file = text;
        ++writes;
        return true;
    }
    std::string Text() const
    {
        vrn::StringBase<char> out;
        BuildText(out);
        return out;
    }
    vrn::StringBase<char> file;
    int writes = 0;
};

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
