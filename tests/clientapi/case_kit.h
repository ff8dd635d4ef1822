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

#include "common/forked_child.h"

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

// A forked child (testcommon::ForkedChild) that ends as ExitChild says.
class Kid : public testcommon::ForkedChild {
public:
    explicit Kid(const std::function<int(ForkedChild &)> &body)
        : ForkedChild([body](ForkedChild &self) -> int { ExitChild(body(self)); })
    {
    }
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

// A world file in /tmp holding `text`, named by ZESIM_FILE from now on; its
// path, or "" when it could not be made.
inline std::string UseWorldFile(const std::string &text)
{
    char path[] = "/tmp/zecases-world-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return "";
    close(fd);
    if (!WriteFile(path, text)) {
        unlink(path);
        return "";
    }
    setenv("ZESIM_FILE", path, 1);
    return path;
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
