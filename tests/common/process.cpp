#include "process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sched.h>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace testcommon {

namespace {

void CloseBoth(int fds[2])
{
    for (int i = 0; i < 2; ++i)
        if (fds[i] >= 0) {
            close(fds[i]);
            fds[i] = -1;
        }
}

int ExitCode(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ApplyEnv(const std::vector<std::string> &env)
{
    for (const std::string &e : env) {
        const size_t eq = e.find('=');
        if (eq == std::string::npos)
            unsetenv(e.c_str());
        else
            setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
    }
}

} // namespace

ProgramResult RunProgram(
    const std::string &program, const std::vector<std::string> &args, const RunOptions &options)
{
    ProgramResult result;
    int fds[2];
    if (pipe(fds) != 0)
        return result;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        CloseBoth(fds);
        return result;
    }
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        if (options.withErrors)
            dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        if (options.ownIpcNamespace && unshare(CLONE_NEWIPC) != 0) {
            std::perror("unshare");
            _exit(126);
        }
        ApplyEnv(options.env);
        std::vector<char *> argv {const_cast<char *>(program.c_str())};
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // While the parent holds a write end, the read loop below gets no end of file.
    close(fds[1]);
    char buffer[4096];
    ssize_t n;
    // Reading comes before waitpid, as a child blocked on a full pipe would not end.
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        result.out.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) == pid)
        result.status = ExitCode(status);
    return result;
}

ProgramResult RunThisProgram(const std::string &filter, RunOptions options)
{
    char self[4096];
    // readlink adds no terminator, hence the byte kept free for it.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return {};
    self[n] = '\0';
    options.withErrors = true;
    return RunProgram(self, {"--gtest_filter=" + filter}, options);
}

namespace {
const char kFreshCase[] = "PARVEX_TEST_FRESH_CASE";
}

bool InFreshProcess(bool ownIpcNamespace)
{
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "." + info->name();
    const char *marker = std::getenv(kFreshCase);
    if (marker && name == marker)
        return true;
    RunOptions options;
    options.env = {std::string(kFreshCase) + "=" + name};
    options.ownIpcNamespace = ownIpcNamespace;
    const ProgramResult child = RunThisProgram(name, options);
    EXPECT_EQ(child.status, 0) << "in a fresh process:\n" << child.out;
    // Exit code 0 is not enough: a filter that matches no case can also end with 0.
    EXPECT_NE(child.out.find("[  PASSED  ] 1 test."), std::string::npos) << child.out;
    return false;
}

} // namespace testcommon
