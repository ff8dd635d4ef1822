// Child processes of a test: a forked copy that hands the parent a value and
// waits for its word, and programs run to their end with their output.
#ifndef PARVEX_TESTS_COMMON_PROCESS_H
#define PARVEX_TESTS_COMMON_PROCESS_H

#include "forked_child.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace testcommon {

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
