// Runs the zesys_probe helper in a fresh process with an environment of the
// test's choosing, and a runtime profile written for it.
#ifndef ZESYS_PROBE_H
#define ZESYS_PROBE_H

#include "common/scratch.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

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
    std::vector<std::string> envs;
    for (char **e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string &x : env)
            if (x.substr(0, x.find('=')) == name)
                replaced = true;
        if (!replaced)
            envs.push_back(entry);
    }
    for (const std::string &x : env)
        if (x.find('=') != std::string::npos)
            envs.push_back(x);
    std::vector<char *> envp, argv;
    for (std::string &e : envs)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);
    std::string prog = ZESYS_PROBE;
    std::vector<std::string> all {prog};
    all.insert(all.end(), args.begin(), args.end());
    for (std::string &a : all)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);

    int fds[2];
    if (pipe(fds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, prog.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while (rc == 0 && (n = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, std::size_t(n));
    close(fds[0]);
    int status = 0;
    if (rc == 0)
        waitpid(pid, &status, 0);
    if (rc != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {"probe failed"};
    std::vector<std::string> lines;
    std::istringstream in(out);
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
