// A forked copy of the test process that hands the parent values and waits
// for its word. Plain C++ (no test framework), so that the programs of the
// 32-bit build use it too.
#ifndef PARVEX_TESTS_COMMON_FORKED_CHILD_H
#define PARVEX_TESTS_COMMON_FORKED_CHILD_H

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testcommon {

// The child runs the body and ends with exit() of its result, so that the
// libraries' end-of-process clean-up runs as in any program. Over two pipes
// the child tells the parent values and the parent tells the child to go on.
class ForkedChild {
public:
    explicit ForkedChild(const std::function<int(ForkedChild &)> &body)
    {
        if (pipe(up_) != 0 || pipe(down_) != 0)
            return;
        // What the parent has not written yet must not be written twice.
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            close(up_[0]);
            close(down_[1]);
            up_[0] = down_[1] = -1;
            std::exit(body(*this));
        }
        close(up_[1]);
        close(down_[0]);
        up_[1] = down_[0] = -1;
    }
    // A child still running is killed and reaped.
    ~ForkedChild()
    {
        if (pid_ > 0)
            Kill();
        for (int *fds : {up_, down_})
            for (int i = 0; i < 2; ++i)
                if (fds[i] >= 0)
                    close(fds[i]);
    }
    ForkedChild(const ForkedChild &) = delete;
    ForkedChild &operator=(const ForkedChild &) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // In the child.
    template<class T> bool Tell(const T &value) { return Send(&value, sizeof value); }
    bool AwaitGo()
    {
        char go;
        return read(down_[0], &go, 1) == 1;
    }

    // In the parent.
    template<class T> bool Hear(T &value) { return Receive(&value, sizeof value); }
    bool Go() { return write(down_[1], "g", 1) == 1; }
    // The exit code, or -1 when the child did not exit normally.
    int Wait()
    {
        if (pid_ <= 0)
            return -1;
        int status = 0;
        const pid_t got = waitpid(pid_, &status, 0);
        pid_ = -1;
        return got > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Ends the child with SIGKILL and reaps it.
    bool Kill()
    {
        if (pid_ <= 0 || kill(pid_, SIGKILL) != 0)
            return false;
        Wait();
        return true;
    }

private:
    bool Send(const void *data, size_t size) { return write(up_[1], data, size) == ssize_t(size); }
    bool Receive(void *data, size_t size) { return read(up_[0], data, size) == ssize_t(size); }

    pid_t pid_ = -1;
    int up_[2] = {-1, -1}, down_[2] = {-1, -1};
};

} // namespace testcommon

#endif
