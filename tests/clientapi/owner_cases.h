// Handles are reclaimed from a process only when it is certainly gone: not
// when its start time could not be read, not on the word of a /proc of
// another pid namespace; the owner records live as long as the segment; and
// a forked child that outlives its parent never reaches another subsystem
// through the handle it inherited.
#ifndef ZE_TESTS_OWNER_CASES_H
#define ZE_TESTS_OWNER_CASES_H

#include <memory>
#include <sched.h>
#include <sys/ipc.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <vector>

#include "case_kit.h"

namespace owner_cases {

using kit::Kid;
using testcommon::ForkedChild;

constexpr key_t kSegmentKey = 0x41076D05;
constexpr key_t kOwnersKey = 0x41076CB8 + 'O';

// A child that takes every memory handle it can get (the reclaim runs when
// the table is full) and tells which of `watched` it got (bit i for
// watched[i]); it holds them until told to go on and then ends, its exit
// releasing them.
inline std::unique_ptr<Kid> Taker(std::vector<uint32_t> watched, unsigned &got)
{
    auto kid = std::make_unique<Kid>([watched](ForkedChild &self) {
        unsigned mask = 0;
        while (const uint32_t h = ZebAllocMem(0, 8))
            for (size_t w = 0; w < watched.size(); ++w)
                if (h == watched[w])
                    mask |= 1u << w;
        self.Tell(mask);
        self.AwaitGo();
        return 0;
    });
    got = 0;
    if (!kid->Hear(got))
        got = ~0u;
    return kid;
}

inline unsigned Taken(std::vector<uint32_t> watched)
{
    unsigned got = 0;
    auto kid = Taker(watched, got);
    kid->Go();
    kid->Wait();
    return got;
}

// A child holding one memory handle until killed or told to go on.
inline std::unique_ptr<Kid> Holder(uint32_t &handle)
{
    auto kid = std::make_unique<Kid>([](ForkedChild &self) {
        self.Tell(ZebAllocMem(0, 8));
        self.AwaitGo();
        return 0;
    });
    if (!kid->Hear(handle))
        handle = 0;
    return kid;
}

// A process that could not read its own start time (every descriptor in
// use) keeps its handles while it runs; once killed, they are reclaimed.
inline std::string StartTimeUnreadable()
{
    const uint32_t mine = ZebAllocMem(0, 8); // keeps the segment attached
    if (!mine)
        return "no handle";
    Kid victim([](ForkedChild &self) {
        const int base = open("/dev/null", O_RDONLY | O_CLOEXEC);
        struct rlimit old;
        getrlimit(RLIMIT_NOFILE, &old);
        struct rlimit low = {64, old.rlim_max};
        setrlimit(RLIMIT_NOFILE, &low);
        std::vector<int> used;
        for (int fd; (fd = dup(base)) >= 0;)
            used.push_back(fd);
        const bool full = errno == EMFILE;
        uint32_t made[2] = {ZebAllocMem(0, 8), 0};
        for (int fd : used)
            close(fd);
        setrlimit(RLIMIT_NOFILE, &old);
        made[1] = ZebAllocMem(0, 8); // now with its start time
        if (!full)
            made[0] = 0;
        self.Tell(made);
        self.AwaitGo();
        return 0;
    });
    uint32_t made[2] = {0, 0};
    if (!victim.Hear(made) || !made[0] || !made[1])
        return "the victim made no handle with every descriptor in use";
    if (unsigned got = Taken({made[0], made[1]}))
        return "another process got the live victim's handle " +
            std::to_string(made[got & 1 ? 0 : 1]);
    victim.Kill();
    if (Taken({made[0], made[1]}) != 3)
        return "the handles of the killed victim were not reclaimed";
    ZebFreeMem(mine);
    return "";
}

// In a new pid namespace whose /proc is still the machine's, /proc/<pid>
// names other processes: a live process's handle is not reclaimed on its
// word, a killed one's is (by its pid alone).
inline std::string ForeignProc()
{
    return kit::InChild([] {
        kit::gQuickExit = true;
        if (unshare(CLONE_NEWPID) != 0)
            return kit::Skip(kit::SystemError("no new pid namespace"));
        // Pid 1 of the namespace, and the processes it starts, see the
        // machine's /proc; the victim mounts one of the namespace's own.
        return kit::InChild([]() -> std::string {
            const uint32_t mine = ZebAllocMem(0, 8);
            if (!mine)
                return "no handle";
            Kid victim([](ForkedChild &self) {
                uint32_t h = 0;
                if (unshare(CLONE_NEWNS) == 0 &&
                    mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                    mount("proc", "/proc", "proc", 0, nullptr) == 0)
                    h = ZebAllocMem(0, 8);
                self.Tell(h);
                self.AwaitGo();
                return 0;
            });
            uint32_t h = 0;
            if (!victim.Hear(h) || !h)
                return kit::Skip("no /proc of the new namespace");
            if (Taken({h}))
                return "another process got the live victim's handle";
            victim.Kill();
            if (Taken({h}) != 1)
                return "the killed victim's handle was not reclaimed";
            ZebFreeMem(mine);
            return "";
        });
    });
}

// The last client leaves while something else keeps the segment attached:
// the owner records stay with the segment (a killed client's handle is
// still reclaimed afterwards) and go with it.
inline std::string CompanionLivesWithTheSegment()
{
    uint32_t first = 0, killed = 0;
    auto client = Holder(first);
    if (!first)
        return "no handle";
    void *observer = shmat(shmget(kSegmentKey, 0, 0), nullptr, SHM_RDONLY);
    if (observer == reinterpret_cast<void *>(-1))
        return kit::SystemError("no view of the segment");
    Holder(killed)->Kill();
    client->Go();
    client->Wait();
    if (shmget(kOwnersKey, 0, 0) < 0)
        return "the owner records went while the segment stayed";
    if (Taken({killed}) != 1)
        return "the killed client's handle was not reclaimed";
    shmdt(observer);
    uint32_t last = 0;
    auto closing = Holder(last);
    closing->Go();
    closing->Wait();
    if (shmget(kSegmentKey, 0, 0) >= 0)
        return "the segment stayed after the last process left";
    if (shmget(kOwnersKey, 0, 0) >= 0)
        return "the owner records outlived the segment";
    return "";
}

inline const char kServers[] = "[World]\nservers = alpha, beta\n"
                               "[Server alpha]\nports = a1\n[Port a1]\nname = LPT1\nnumber = 1\n"
                               "[Server beta]\nports = b1\n[Port b1]\nname = COM1\nnumber = 3\n";

// A child that opened a server, forked, and lets its parent leave (with
// _exit as daemon(3) does, or with exit): once another client has the
// handle's value for another server, the child's calls on its inherited
// handle fail with the invalid-handle error, never reaching that server.
inline std::string DaemonOutlivingItsParent(bool cleanExit)
{
    const std::string path = kit::UseWorldFile(kServers);
    if (path.empty())
        return kit::SystemError("no world file");
    prctl(PR_SET_CHILD_SUBREAPER, 1); // the daemon comes back to us
    const uint32_t mine = ZebAllocMem(0, 8);
    struct Told {
        pid_t pid;
        uint32_t handle, length, error;
        char ports[16];
    };
    Kid daemon([cleanExit](ForkedChild &self) {
        const uint32_t h = ZeOpenSubSystem("daemon", "alpha");
        int used[2];
        if (pipe(used) != 0)
            return 1;
        if (fork() != 0) {
            close(used[1]);
            char c; // leaves once the child has used the handle
            (void)!read(used[0], &c, 1);
            if (cleanExit)
                std::exit(0);
            _exit(0);
        }
        close(used[0]);
        Told t = {getpid(), h, 0, 0, ""};
        t.length = ZebEnumPorts2(h, 0, t.ports, sizeof t.ports);
        close(used[1]);
        self.Tell(t);
        self.AwaitGo();
        ZebSetLastError(0);
        t.length = ZebEnumPorts2(h, 0, t.ports, sizeof t.ports);
        t.error = ZebGetLastError();
        self.Tell(t);
        return 0;
    });
    Told t = {};
    const bool heard = daemon.Hear(t);
    daemon.Wait(); // its parent has left
    std::string r;
    if (!heard || t.handle < 16 || std::string(t.ports) != "LPT1")
        r = "the daemon's server handle did not work before its parent left";
    const uint32_t h = t.handle;
    // Another client: the reclaim (or the parent's exit) frees the
    // daemon's handle, and that value goes to the other server.
    Kid other([h](ForkedChild &self) {
        for (uint32_t got = 1; got != 0 && got != h;)
            if ((got = ZebAllocMem(0, 8)) == h)
                ZebFreeMem(h);
        self.Tell(ZeOpenSubSystem("other", "beta"));
        self.AwaitGo();
        return 0;
    });
    uint32_t beta = 0;
    other.Hear(beta);
    if (r.empty() && beta != h)
        r = "the other client's server handle is " + std::to_string(beta) + ", not " +
            std::to_string(h);
    daemon.Go();
    const bool answered = daemon.Hear(t);
    if (r.empty() && (!answered || t.length != 0 || t.error != ZEB_ERR_INVALID_HANDLE))
        r = "the daemon's call answered with " + std::to_string(t.length) + " bytes \"" +
            std::string(t.ports, strnlen(t.ports, sizeof t.ports)) + "\", last error " +
            std::to_string(t.error);
    if (t.pid > 0) {
        kill(t.pid, SIGKILL);
        waitpid(t.pid, nullptr, 0);
    }
    other.Go();
    other.Wait();
    ZebFreeMem(mine);
    unlink(path.c_str());
    return r;
}

inline const kit::Case kCases[] = {
    {"StartTimeUnreadable", &StartTimeUnreadable},
    {"ForeignProc", &ForeignProc},
    {"CompanionLivesWithTheSegment", &CompanionLivesWithTheSegment},
    {"DaemonParentLeavesWith_exit", [] { return DaemonOutlivingItsParent(false); }},
    {"DaemonParentLeavesWithExit", [] { return DaemonOutlivingItsParent(true); }},
};

} // namespace owner_cases

#endif
