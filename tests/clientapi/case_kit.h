// Plain C++ (no test framework) for cases that run the same in the 64-bit
// and the 32-bit build: each is a function of its own program (zecases,
// zecases32), started by the test in a fresh process with an IPC namespace
// of its own. A case returns "" when it holds, Skip(why) when the machine
// cannot show it, and otherwise what went wrong.
#ifndef ZE_TESTS_CASE_KIT_H
#define ZE_TESTS_CASE_KIT_H

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <initializer_list>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <ze>

namespace kit {

struct Case {
    const char *name;
    std::string (*run)();
};

constexpr char kSkipped[] = "skip: ";

inline std::string Skip(const std::string &why)
{
    return kSkipped + why;
}

inline std::string SystemError(const std::string &what)
{
    return what + ": " + std::strerror(errno);
}

// Set in processes that made a new pid namespace for their children or
// whose /proc is another pid namespace's: they end with _exit, since the
// leak checker of the sanitizer build cannot stop their threads at exit.
inline bool gQuickExit = false;

[[noreturn]] inline void ExitChild(int code)
{
    if (gQuickExit)
        _exit(code);
    std::exit(code);
}

// A forked child running `body` (its result is the exit code; exit() runs
// libze's clean-up as in any program). Over two pipes it tells the parent
// values and waits for the parent's word; a child still running when the
// object goes is killed.
class Kid {
public:
    explicit Kid(const std::function<int(Kid &)> &body)
    {
        if (pipe(up_) != 0 || pipe(down_) != 0)
            return;
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            close(up_[0]);
            close(down_[1]);
            ExitChild(body(*this));
        }
        close(up_[1]);
        close(down_[0]);
    }
    ~Kid()
    {
        Kill();
        for (int fd : {up_[0], down_[1]})
            if (fd >= 0)
                close(fd);
    }
    Kid(const Kid &) = delete;
    Kid &operator=(const Kid &) = delete;

    template<class T> bool Tell(const T &value)
    {
        return write(up_[1], &value, sizeof value) == ssize_t(sizeof value);
    }
    template<class T> bool Hear(T &value)
    {
        return read(up_[0], &value, sizeof value) == ssize_t(sizeof value);
    }
    bool AwaitGo()
    {
        char c;
        return read(down_[0], &c, 1) == 1;
    }
    bool Go() { return write(down_[1], "g", 1) == 1; }
    // The exit code, or -1 when the child did not exit normally.
    int Wait()
    {
        int status = 0;
        if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_)
            return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void Kill()
    {
        if (pid_ > 0 && kill(pid_, SIGKILL) == 0)
            Wait();
    }

private:
    pid_t pid_ = -1;
    int up_[2] = {-1, -1}, down_[2] = {-1, -1};
};

// Runs body in a forked child and hands back what it returned.
inline std::string InChild(const std::function<std::string()> &body)
{
    int fds[2];
    if (pipe(fds) != 0)
        return SystemError("pipe");
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return SystemError("fork");
    if (pid == 0) {
        close(fds[0]);
        const std::string r = body();
        const bool told = write(fds[1], r.data(), r.size()) == ssize_t(r.size());
        ExitChild(told ? 0 : 1);
    }
    close(fds[1]);
    std::string r;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        r.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return r + " (the child ended with status " + std::to_string(status) + ")";
    return r;
}

// Writes text over the file at path (created when needed).
inline bool WriteFile(const std::string &path, const std::string &text, int flags = O_TRUNC)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
    if (fd < 0)
        return false;
    const bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
    return close(fd) == 0 && ok;
}

// A world file of one local port named `name`.
inline std::string PortWorld(const std::string &name)
{
    return "[World]\nports = p\n[Port p]\nname = " + name + "\nnumber = 1\n";
}

// The local port list as the facade gives it.
inline std::string Ports()
{
    char buf[64] = "";
    ZebEnumPorts2(1, 0, buf, sizeof buf);
    return buf;
}

// Inotify instances this process holds.
inline int InotifyInstances()
{
    int n = 0;
    DIR *d = opendir("/proc/self/fd");
    if (!d)
        return -1;
    while (const dirent *e = readdir(d)) {
        char target[64];
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        const ssize_t len = readlink(link.c_str(), target, sizeof target - 1);
        if (len > 0 && std::string(target, size_t(len)) == "anon_inode:inotify")
            ++n;
    }
    closedir(d);
    return n;
}

struct Table {
    const Case *cases;
    size_t count;
};
template<size_t N> constexpr Table TableOf(const Case (&cases)[N])
{
    return {cases, N};
}

// Runs the case named argv[1]; prints what went wrong. Exit code 0 holds,
// 77 skipped, 1 failed, 2 no such case.
inline int Main(int argc, char **argv, std::initializer_list<Table> tables)
{
    if (argc != 2)
        return 2;
    for (const Table &t : tables) {
        for (size_t i = 0; i < t.count; ++i) {
            if (std::strcmp(t.cases[i].name, argv[1]) != 0)
                continue;
            const std::string r = t.cases[i].run();
            std::printf("pointer %u: %s\n", unsigned(sizeof(void *)), r.c_str());
            std::fflush(stdout);
            return r.empty() ? 0 : r.rfind(kSkipped, 0) == 0 ? 77 : 1;
        }
    }
    return 2;
}

} // namespace kit

#endif
