// Runs a program as a child process and collects its output and exit status.
#ifndef FSTART_CHILD_H
#define FSTART_CHILD_H

#include "common/process.h"

#include <map>
#include <string>
#include <vector>

const char kUnset[] = "\x01";

// status: exit code, or -1 when the child did not exit normally; out: its
// standard output.
using ChildResult = testcommon::ProgramResult;

// env: variables to set in the child; the value kUnset removes one.
inline ChildResult RunChild(const std::string &program, const std::vector<std::string> &args,
    const std::map<std::string, std::string> &env = {})
{
    testcommon::RunOptions options;
    for (const auto &kv : env)
        options.env.push_back(kv.second == kUnset ? kv.first : kv.first + "=" + kv.second);
    return testcommon::RunProgram(program, args, options);
}

#endif
