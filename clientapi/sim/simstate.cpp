// Loading of the world file with change detection ("hot plug"). A change is
// noticed through inotify, read without blocking at each check: the file is
// looked at (stat) only when an event names it, and in any case every
// kFullCheckIntervalNs, for file systems whose changes inotify does not see.
// Without inotify every check looks at the file.
#include "simstate.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "filereader.h"

namespace zesim {

namespace {

const char kDefaultPath[] = "/etc/drov/SELVANE/ZESIM.INI";
constexpr long long kFullCheckIntervalNs = 50 * 1000 * 1000; // hot plug within 100 ms
constexpr long long kBurstGapNs = 1000;
constexpr long long kBurstLookNs = 1000 * 1000;

struct Stamp {
    bool present = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime = {0, 0};
    struct timespec ctime = {0, 0};

    bool operator==(const Stamp &o) const
    {
        if (present != o.present)
            return false;
        if (!present)
            return true;
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
            mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
            ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

Stamp StampOf(const struct stat &st)
{
    Stamp s;
    s.present = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    s.ctime = st.st_ctim;
    return s;
}

long long NowNs()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

// Watches the file's folder (creation, removal, renames and writes of the
// file) and the file itself (a symbolic link's target). A child after fork
// shares the parent's inotify descriptor: it gets one of its own before it
// reads, so that it never takes the parent's events.
class Watch {
public:
    // True when the file may have changed since Arm.
    bool Dirty()
    {
        if (forked_) {
            fd_.reset();
            forked_ = false;
            return true;
        }
        const long long now = NowNs();
        if (fd_.get() < 0 || now - armedAt_ >= kFullCheckIntervalNs)
            return true;
        // Calls that follow each other without a pause (a loop of calls)
        // look at the events at most every kBurstLookNs; a call after a
        // pause, in which this thread may have written the file, always looks.
        if (now - lastEnd_ < kBurstGapNs && now - lastLook_ < kBurstLookNs)
            return false;
        lastLook_ = now;
        bool dirty = false;
        alignas(struct inotify_event) char buf[4096];
        while (true) {
            const ssize_t n = ::read(fd_.get(), buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return dirty || (n < 0 && errno != EAGAIN); // a failed read: look
            for (ssize_t at = 0; at < n;) {
                const auto *e = reinterpret_cast<const struct inotify_event *>(buf + at);
                if (e->wd == fileWd_ || (e->mask & (IN_Q_OVERFLOW | IN_IGNORED)) ||
                    (e->len && base_ == e->name) || (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF)))
                    dirty = true;
                at += ssize_t(sizeof(struct inotify_event) + e->len);
            }
        }
    }

    // Watches `path` from now on; events before are dropped (the caller looks
    // at the file next).
    void Arm(const std::string &path)
    {
        armedAt_ = NowNs();
        if (fd_.get() < 0) {
            fd_.reset(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
            dirWd_ = fileWd_ = -1;
            if (fd_.get() < 0)
                return;
        }
        const std::size_t slash = path.rfind('/');
        const std::string dir =
            slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
        base_ = slash == std::string::npos ? path : path.substr(slash + 1);
        if (fileWd_ >= 0)
            inotify_rm_watch(fd_.get(), fileWd_);
        if (dir != dir_ && dirWd_ >= 0)
            inotify_rm_watch(fd_.get(), dirWd_);
        if (dir != dir_ || dirWd_ < 0) {
            dir_ = dir;
            dirWd_ = inotify_add_watch(fd_.get(), dir.c_str(),
                IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB |
                    IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
        }
        fileWd_ = inotify_add_watch(fd_.get(), path.c_str(),
            IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF);
        if (dirWd_ < 0) // no folder to watch (yet): look at every check
            fd_.reset();
        char buf[4096];
        while (fd_.get() >= 0 && ::read(fd_.get(), buf, sizeof buf) > 0) {}
    }

    void AfterFork() { forked_ = true; }
    void CallEnded() { lastEnd_ = NowNs(); }

private:
    ze::UniqueFd fd_;
    int dirWd_ = -1, fileWd_ = -1;
    std::string dir_, base_;
    long long armedAt_ = 0, lastLook_ = 0, lastEnd_ = 0;
    bool forked_ = false;
};

struct State {
    World world;
    std::string path;
    Stamp stamp;
    bool loaded = false;
    bool forced = false;
    Watch watch;
};

State &St()
{
    static State *s = new State; // kept to the end: clean-up at exit may still ask
    return *s;
}

void ChildAfterFork()
{
    St().watch.AfterFork();
}

void Complain(const std::string &path, const std::string &what)
{
    std::fprintf(
        stderr, "libze: world file %s: %s; using an empty world\n", path.c_str(), what.c_str());
}

void Load(State &s, const std::string &path)
{
    s.world = World();
    s.stamp = Stamp();
    std::string text;
    struct stat st;
    int error = 0;
    switch (ze::ReadWholeFile(path.c_str(), kMaxFileSize, text, &st, error)) {
    case ze::FileRead::Missing:
        return;
    case ze::FileRead::Failed:
        Complain(path, std::strerror(error));
        return;
    case ze::FileRead::NotRegular:
        Complain(path, "not a regular file");
        return;
    case ze::FileRead::TooLarge:
        s.stamp = StampOf(st);
        Complain(path, "file larger than " + std::to_string(kMaxFileSize) + " bytes");
        return;
    case ze::FileRead::Done:
        break;
    }
    s.stamp = StampOf(st);
    World w;
    std::string what;
    if (!ParseWorld(text, w, what)) {
        Complain(path, what);
        return;
    }
    s.world = std::move(w);
}

} // namespace

World &Refresh()
{
    static const int forkHandler = pthread_atfork(nullptr, nullptr, &ChildAfterFork);
    (void)forkHandler;
    State &s = St();
    const char *env = std::getenv("ZESIM_FILE");
    const char *path = (env && *env) ? env : kDefaultPath;
    if (s.loaded && !s.forced && s.path == path && !s.watch.Dirty())
        return s.world;
    // Watched before the look: a change while looking is an event for the next check.
    s.watch.Arm(path);
    struct stat st;
    Stamp now;
    if (::stat(path, &st) == 0 && S_ISREG(st.st_mode))
        now = StampOf(st);
    if (!s.loaded || s.forced || s.path != path || !(now == s.stamp)) {
        s.path = path;
        s.loaded = true;
        s.forced = false;
        Load(s, s.path);
    }
    return s.world;
}

World &Current()
{
    State &s = St();
    if (!s.loaded)
        return Refresh();
    return s.world;
}

void CallEnded()
{
    St().watch.CallEnded();
}

void ForceReload()
{
    St().forced = true;
}

} // namespace zesim
