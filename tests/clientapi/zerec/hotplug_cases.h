// Hot plug that never misses an edit: in-place edits of the same size in
// the time stamp's tick of the load before (ramfs keeps coarse stamps on
// every kernel), with inotify and without; an unreadable world file is
// reported once until it changes; and the watch is given back while no calls
// come, and taken again with a full look at the file.
#ifndef ZEREC_HOTPLUG_CASES_H
#define ZEREC_HOTPLUG_CASES_H

#include <atomic>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <vector>

#include "../case_kit.h"

namespace hotplug_cases {

using kit::Kid;
using testcommon::ForkedChild;

// Mounts ramfs at a fresh folder in a mount namespace of this process's own
// (and, when `inotify` is false, in a user namespace that allows no inotify
// instance); the folder, or "" with errno set.
inline std::string RamFolder(bool inotify)
{
    if (!inotify) {
        const uid_t uid = geteuid();
        const gid_t gid = getegid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return "";
        if (!kit::WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
            !kit::WriteFile("/proc/self/setgroups", "deny") ||
            !kit::WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n") ||
            !kit::WriteFile("/proc/sys/user/max_inotify_instances", "0\n"))
            return "";
    } else if (unshare(CLONE_NEWNS) != 0) {
        return "";
    }
    char dir[] = "/tmp/zecases-ramfs-XXXXXX";
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 || !mkdtemp(dir))
        return "";
    if (mount("ramfs", dir, "ramfs", 0, nullptr) != 0) {
        rmdir(dir);
        return "";
    }
    return dir;
}

inline bool SameTime(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// 100 edits in place, each keeping the size, each read at the next call.
inline std::string SameSizeEdits(bool inotify)
{
    return kit::InChild([inotify] {
        const std::string dir = RamFolder(inotify);
        if (dir.empty())
            return kit::Skip(kit::SystemError("no ramfs of our own"));
        const std::string file = dir + "/world.ini";
        setenv("ZESIM_FILE", file.c_str(), 1);
        std::string r;
        if (!kit::WriteFile(file, kit::PortWorld("N000")) || kit::Ports() != "N000")
            r = "the first world was not read";
        if (!inotify && kit::InotifyInstances() != 0)
            r = "a watch where inotify has no instance to give";
        int missed = 0, inOneTick = 0;
        struct stat before = {};
        stat(file.c_str(), &before);
        for (int k = 1; k <= 100 && r.empty(); ++k) {
            char name[8];
            std::snprintf(name, sizeof name, "N%03d", k);
            kit::WriteFile(file, kit::PortWorld(name), 0);
            struct stat after = {};
            stat(file.c_str(), &after);
            inOneTick += SameTime(after.st_mtim, before.st_mtim) && after.st_size == before.st_size;
            before = after;
            missed += kit::Ports() != name;
        }
        if (r.empty() && missed)
            r = std::to_string(missed) + " of 100 edits missed (" + std::to_string(inOneTick) +
                " kept the stamp of the one before)";
        unlink(file.c_str());
        umount(dir.c_str());
        rmdir(dir.c_str());
        return r;
    });
}

// Lines of `text` that hold `what`.
inline int LinesWith(const std::string &text, const std::string &what)
{
    int n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size())
        ++n;
    return n;
}

// A world file that may not be read is reported once, and once more only
// after it changed.
inline std::string UnreadableReportedOnce()
{
    char dir[] = "/tmp/zecases-locked-XXXXXX";
    if (!mkdtemp(dir) || chmod(dir, 0755) != 0)
        return kit::SystemError("no folder");
    const std::string file = std::string(dir) + "/world.ini";
    const std::string errors = std::string(dir) + "/errors";
    kit::WriteFile(file, kit::PortWorld("ONE"));
    chmod(file.c_str(), 0);
    setenv("ZESIM_FILE", file.c_str(), 1);
    const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    // It tells 1 when it may read the file after all, 2 when it saw a wrong
    // world, after each step of four calls.
    Kid reader([&](ForkedChild &self) {
        dup2(err, 2);
        int verdict = 0;
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            verdict = 1;
        else if (const int fd = open(file.c_str(), O_RDONLY); fd >= 0 && close(fd) == 0)
            verdict = 1;
        self.Tell(verdict);
        for (const char *expected : {"", "TWO", ""}) {
            if (verdict || !self.AwaitGo())
                return 0;
            for (int i = 0; i < 4; ++i) {
                if (kit::Ports() != expected)
                    verdict = 2;
                usleep(60 * 1000); // past the full look at the file
            }
            self.Tell(verdict);
        }
        return 0;
    });
    int verdict = 0;
    std::string r;
    if (!reader.Hear(verdict) || verdict == 1)
        r = kit::Skip("this process reads any file");
    for (int step = 0; step < 3 && r.empty(); ++step) {
        if (step == 1 &&
            (chmod(file.c_str(), 0644) != 0 || !kit::WriteFile(file, kit::PortWorld("TWO"))))
            r = kit::SystemError("the world could not be made readable");
        else if (step == 2 && chmod(file.c_str(), 0) != 0)
            r = kit::SystemError("the world could not be locked again");
        else if (!reader.Go() || !reader.Hear(verdict) || verdict != 0)
            r = "the world was not the one expected at step " + std::to_string(step);
    }
    reader.Wait();
    close(err);
    std::string text;
    if (FILE *f = std::fopen(errors.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
            text.append(buf, n);
        std::fclose(f);
    }
    if (r.empty() && LinesWith(text, "Permission denied; using an empty world") != 2)
        r = "reported otherwise than once for each unreadable state:\n" + text;
    unlink(errors.c_str());
    unlink(file.c_str());
    rmdir(dir);
    return r;
}

// Waits (at most 10 s) until this process holds `count` inotify instances.
inline bool InstancesBecome(int count)
{
    for (int i = 0; i < 200; ++i) {
        if (kit::InotifyInstances() == count)
            return true;
        usleep(50 * 1000);
    }
    return false;
}

// The watch goes after a pause in calls, in a parent and in its forked
// child alike, and the next call looks at the file itself.
inline std::string IdleWatchGiven()
{
    const std::string path = kit::UseWorldFile(kit::PortWorld("ONE"));
    if (path.empty())
        return kit::SystemError("no world file");
    std::string r;
    if (kit::Ports() != "ONE")
        r = "the world was not read";
    else if (kit::InotifyInstances() != 1)
        r = kit::Skip("no inotify watch to begin with");
    Kid child([](ForkedChild &self) {
        kit::Ports();
        const int own = kit::InotifyInstances();
        self.Tell(own == 1 && InstancesBecome(0));
        return 0;
    });
    usleep(100 * 1000);
    kit::WriteFile(path, kit::PortWorld("TWO"));
    if (r.empty() && !InstancesBecome(0))
        r = "the watch stayed while no calls came";
    if (r.empty() && kit::Ports() != "TWO")
        r = "a change made while no calls came was missed";
    if (r.empty() && kit::InotifyInstances() != 1)
        r = "no watch after the call";
    bool childGaveItBack = false;
    if (r.empty() && (!child.Hear(childGaveItBack) || !childGaveItBack))
        r = "the forked child kept its watch while no calls came";
    unlink(path.c_str());
    return r;
}

// fork() in one thread while others are inside calls that look at the world
// file: the fork waits for a call to end, and the calls go on.
inline std::string ForkWhileOthersCall()
{
    const std::string r = kit::InChild([] {
        const std::string path = kit::UseWorldFile(kit::PortWorld("ONE"));
        if (path.empty())
            return kit::SystemError("no world file");
        alarm(60); // fork and a call waiting for each other end this process
        std::atomic<bool> stop {false};
        std::atomic<int> wrong {0};
        std::vector<std::thread> callers;
        for (int i = 0; i < 3; ++i)
            callers.emplace_back([&] {
                while (!stop)
                    if (kit::Ports() != "ONE")
                        ++wrong;
            });
        int failed = 0;
        for (int i = 0; i < 300; ++i) {
            const pid_t pid = fork();
            if (pid == 0)
                _exit(0); // nothing here: the other threads' locks are not ours
            int status = 0;
            if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
                ++failed;
        }
        stop = true;
        for (std::thread &t : callers)
            t.join();
        unlink(path.c_str());
        if (failed)
            return std::to_string(failed) + " of 300 forks failed";
        return wrong ? std::string("calls beside the forks read another world") : std::string();
    });
    return r.empty() ? r : "fork while other threads called: " + r;
}

inline const kit::Case kCases[] = {
    {"SameSizeEditsWithInotify", [] { return SameSizeEdits(true); }},
    {"SameSizeEditsWithoutInotify", [] { return SameSizeEdits(false); }},
    {"UnreadableReportedOnce", &UnreadableReportedOnce},
    {"IdleWatchGiven", &IdleWatchGiven},
    {"ForkWhileOthersCall", &ForkWhileOthersCall},
};

} // namespace hotplug_cases

#endif
