/*
 * Forks children in two ways: one runs a function in a copy of the process and trades raw bytes
 * with the parent over two pipes, the other turns into a program whose output the parent gathers
 * up to end of file. RunThisProgram uses the second way on the running binary, and InFreshProcess
 * on one test case, with an environment variable telling the new process which case it was made
 * for. A wait status becomes an exit code in the same way for both.
 */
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

ForkedChild::ForkedChild(const std::function<int(ForkedChild &)> &body)
{
    // When a pipe fails, pid_ stays -1, so started() is false and the destructor closes whatever
    // was opened.
    if (pipe(up_) != 0 || pipe(down_) != 0)
        return;
    // What the parent has not written yet must not be written twice.
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        close(up_[0]);
        // With its own copy of this end open, the child would wait forever in AwaitGo after the
        // parent is gone.
        close(down_[1]);
        up_[0] = down_[1] = -1;
        // exit() does not return, so the child cannot run on into the rest of the test.
        std::exit(body(*this));
    }
    close(up_[1]);
    close(down_[0]);
    up_[1] = down_[0] = -1;
}

ForkedChild::~ForkedChild()
{
    if (pid_ > 0)
        Kill();
    CloseBoth(up_);
    CloseBoth(down_);
}

bool ForkedChild::Send(const void *data, size_t size)
{
    return write(up_[1], data, size) == ssize_t(size);
}

bool ForkedChild::Receive(void *data, size_t size)
{
    return read(up_[0], data, size) == ssize_t(size);
}

bool ForkedChild::AwaitGo()
{
    char go;
    return read(down_[0], &go, 1) == 1;
}

bool ForkedChild::Go()
{
    return write(down_[1], "g", 1) == 1;
}

int ForkedChild::Wait()
{
    if (pid_ <= 0)
        return -1;
    int status = 0;
    const pid_t got = waitpid(pid_, &status, 0);
    // Forgets the number once waited for, so that a later Kill or the destructor cannot signal an
    // unrelated process that got it.
    pid_ = -1;
    return got > 0 ? ExitCode(status) : -1;
}

bool ForkedChild::Kill()
{
    if (pid_ <= 0 || kill(pid_, SIGKILL) != 0)
        return false;
    Wait();
    return true;
}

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
