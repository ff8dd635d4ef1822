// Runs the zesys_probe helper in a fresh process with an environment of the
// test's choosing, and a runtime profile written for it.
#ifndef ZESYS_PROBE_H
#define ZESYS_PROBE_H

#include "common/process.h"
#include "common/scratch.h"

#include <sstream>
#include <string>
#include <vector>

// A runtime profile file of the test's, removed with the object.
class ProbeProfile : public testcommon::ScratchFile {
public:
    explicit ProbeProfile(const std::string &text) : ScratchFile("zesys_profile") { Write(text); }
};

// The helper's output lines. `env` entries "NAME=value" replace the
// variables of that name; "NAME" alone removes it.
inline std::vector<std::string> RunProbe(
    const std::vector<std::string> &args, const std::vector<std::string> &env)
{
    testcommon::RunOptions options;
    options.env = env;
    const testcommon::ProgramResult r = testcommon::RunProgram(ZESYS_PROBE, args, options);
    if (r.status != 0)
        return {"probe failed"};
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

inline std::string RunProbeLine(
    const std::vector<std::string> &args, const std::vector<std::string> &env)
{
    std::vector<std::string> lines = RunProbe(args, env);
    return lines.size() == 1 ? lines[0] : "(" + std::to_string(lines.size()) + " lines)";
}

#endif
