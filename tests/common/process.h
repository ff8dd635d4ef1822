// Child processes of a test: a forked copy that hands the parent a value and
// waits for its word, and programs run to their end with their output.
#ifndef PARVEX_TESTS_COMMON_PROCESS_H
#define PARVEX_TESTS_COMMON_PROCESS_H

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testcommon {

// A forked copy of the test process. The child runs the body and ends with
// exit() of its result, so that the libraries' end-of-process clean-up runs
// as in any program. Over two pipes the child tells the parent values and
// the parent tells the child to go on.
class ForkedChild {
public:
    explicit ForkedChild(const std::function<int(ForkedChild &)> &body);
    // A child still running is killed and reaped.
    ~ForkedChild();
    ForkedChild(const ForkedChild &) = delete;
    ForkedChild &operator=(const ForkedChild &) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // In the child.
    template<class T> bool Tell(const T &value) { return Send(&value, sizeof value); }
    bool AwaitGo();

    // In the parent.
    template<class T> bool Hear(T &value) { return Receive(&value, sizeof value); }
    bool Go();
    // The exit code, or -1 when the child did not exit normally.
    int Wait();
    // Ends the child with SIGKILL and reaps it.
    bool Kill();

private:
    bool Send(const void *data, size_t size);
    bool Receive(void *data, size_t size);

    pid_t pid_ = -1;
    int up_[2] = {-1, -1}, down_[2] = {-1, -1};
};

struct ProgramResult {
    int status = -1; // exit code, or -1 when the program did not exit normally
    std::string out; // its standard output (and error output, when asked)
};

struct RunOptions {
    // "NAME=value" sets a variable, "NAME" alone removes it; the rest of the
    // environment is this process's.
    std::vector<std::string> env;
    bool withErrors = false;      // the error output joins the output
    bool ownIpcNamespace = false; // a System V IPC namespace of its own
};

// Runs program with args to its end.
ProgramResult RunProgram(const std::string &program, const std::vector<std::string> &args,
    const RunOptions &options = {});

// Runs the cases of this test program that match filter in a fresh process;
// the output holds both streams.
ProgramResult RunThisProgram(const std::string &filter, RunOptions options = {});

// For a case that ends process-wide state for good (vrn::ShutDown, a library
// that stays loaded, a segment left as garbage for the exit clean-up): true
// in a fresh process of this program made for the case, where the case goes
// on; in any other process it runs the case in such a fresh process (with an
// IPC namespace of its own when asked), fails when that fails, and is false.
//     if (!testcommon::InFreshProcess())
//         return;
bool InFreshProcess(bool ownIpcNamespace = false);

} // namespace testcommon

#endif
