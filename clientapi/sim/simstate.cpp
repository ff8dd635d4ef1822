// Loading of the world file with change detection ("hot plug"). A change is
// noticed through inotify, read without blocking at each check: the file is
// read again when an event names it, and looked at (stat) in any case every
// kFullCheckIntervalNs, for file systems whose changes inotify does not see.
// Without inotify every check looks at the file. Time stamps may be coarse
// (a tick of the kernel's clock, or whole seconds): a file whose stamp lies
// within a tick of its load may change without changing the stamp, so it is
// read again at the next look. The watch is given back after kIdleCloseNs
// without a call, so that idle processes hold no inotify instance, and taken
// again, with a full look, at the next call.
#include "simstate.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <semaphore.h>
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
constexpr long long kIdleCloseNs = 2000LL * 1000 * 1000;
constexpr long long kSecondNs = 1000LL * 1000 * 1000;
constexpr long long kStampGrainNs = 100LL * 1000 * 1000; // ticks of the coarse clock, and its lag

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

long long Ns(const struct timespec &t)
{
    return (long long)t.tv_sec * kSecondNs + t.tv_nsec;
}

long long NowNs(clockid_t clock = CLOCK_MONOTONIC)
{
    struct timespec t;
    clock_gettime(clock, &t);
    return Ns(t);
}

// True when a change made after `loadedAt` (CLOCK_REALTIME, taken before
// the file was read) could leave the stamp as it is: one of its times lies
// within the stamps' grain of `loadedAt`. Files are stamped from a coarse
// clock that keeps a tick and may lag the real time by several ticks (a
// tickless kernel, a virtual machine), and some file systems keep whole
// seconds (two on FAT), which a stamp without nanoseconds tells. A stamp
// far in the future is no such case: any change stamps the file with the
// present.
bool RacilyClean(const Stamp &s, long long loadedAt)
{
    if (!s.present)
        return false;
    const long long grain =
        s.mtime.tv_nsec == 0 && s.ctime.tv_nsec == 0 ? 2 * kSecondNs : kStampGrainNs;
    for (const struct timespec &t : {s.mtime, s.ctime})
        if (loadedAt - Ns(t) < grain && Ns(t) - loadedAt < grain)
            return true;
    return false;
}

// What a check found: nothing to do, look at the file, or read it again
// (an event named it, or events were lost).
enum class Look {
    None,
    Stat,
    Reload
};

// Watches the file's folder (creation, removal, renames and writes of the
// file) and the file itself (a symbolic link's target). A child after fork
// shares the parent's inotify descriptor: it gets one of its own before it
// reads, so that it never takes the parent's events. A thread of its own
// gives the watch back once no call came for kIdleCloseNs; it ends then.
class Watch {
public:
    Watch() { sem_init(&started_, 0, 0); }

    // What the next check must do about the file.
    Look Check()
    {
        Guard g(mu_);
        const long long now = NowNs();
        lastUse_ = now;
        if (fd_.get() < 0 || now - armedAt_ >= kFullCheckIntervalNs)
            return Look::Stat;
        // Calls that follow each other without a pause (a loop of calls)
        // look at the events at most every kBurstLookNs; a call after a
        // pause, in which this thread may have written the file, always looks.
        if (now - lastEnd_ < kBurstGapNs && now - lastLook_ < kBurstLookNs)
            return Look::None;
        lastLook_ = now;
        Look look = Look::None;
        alignas(struct inotify_event) char buf[4096];
        while (true) {
            const ssize_t n = ::read(fd_.get(), buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return n < 0 && errno != EAGAIN && look == Look::None ? Look::Stat : look;
            for (ssize_t at = 0; at < n;) {
                const auto *e = reinterpret_cast<const struct inotify_event *>(buf + at);
                if (e->wd == fileWd_ || (e->mask & IN_Q_OVERFLOW) || (e->len && base_ == e->name))
                    look = Look::Reload;
                else if ((e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) &&
                    look == Look::None)
                    look = Look::Stat;
                at += ssize_t(sizeof(struct inotify_event) + e->len);
            }
        }
    }

    // Watches `path` from now on; events before are dropped (the caller looks
    // at the file next).
    void Arm(const std::string &path)
    {
        Guard g(mu_);
        const long long now = NowNs();
        armedAt_ = now;
        if (fd_.get() < 0) {
            // Without a watch every check looks at the file; a watch is
            // tried again at most every kFullCheckIntervalNs (the folder may
            // not be there yet, or inotify may have no instance to spare).
            if (failedAt_ && now - failedAt_ < kFullCheckIntervalNs)
                return;
            fd_.reset(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
            dirWd_ = fileWd_ = -1;
            if (fd_.get() < 0) {
                failedAt_ = now;
                return;
            }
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
        if (dirWd_ < 0) { // no folder to watch (yet): look at every check
            fd_.reset();
            failedAt_ = now;
            return;
        }
        failedAt_ = 0;
        char buf[4096];
        while (fd_.get() >= 0 && ::read(fd_.get(), buf, sizeof buf) > 0) {}
        StartCloser();
    }

    void CallEnded()
    {
        Guard g(mu_);
        lastEnd_ = lastUse_ = NowNs();
    }

    // Around fork: the child has no closer and must not use our events.
    void BeforeFork() { pthread_mutex_lock(&mu_); }
    void AfterForkInParent() { pthread_mutex_unlock(&mu_); }
    void AfterForkInChild()
    {
        fd_.reset(); // the parent's events: the next check looks at the file
        closing_ = false;
        pthread_mutex_unlock(&mu_);
    }

private:
    struct Guard {
        explicit Guard(pthread_mutex_t &m) : m_(m) { pthread_mutex_lock(&m_); }
        ~Guard() { pthread_mutex_unlock(&m_); }
        pthread_mutex_t &m_;
    };

    // Starts the thread that gives the watch back when idle (mu_ held);
    // without one the watch stays, as a watch did before.
    void StartCloser()
    {
        if (closing_)
            return;
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old); // no signal of the program's goes to it
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        pthread_t t;
        closing_ = pthread_create(&t, &attr, &Watch::CloseWhenIdle, this) == 0;
        pthread_attr_destroy(&attr);
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        // The call returns once the thread runs our code: a fork right after
        // it then never catches the thread inside its start-up, where a
        // runtime (a sanitizer's) may hold locks that fork does not free.
        while (closing_ && sem_wait(&started_) != 0 && errno == EINTR) {}
    }

    static void *CloseWhenIdle(void *self)
    {
        Watch &w = *static_cast<Watch *>(self);
        sem_post(&w.started_);
        for (;;) {
            pthread_mutex_lock(&w.mu_);
            const long long idle = NowNs() - w.lastUse_;
            if (idle >= kIdleCloseNs || w.fd_.get() < 0) {
                w.fd_.reset();
                w.closing_ = false;
                pthread_mutex_unlock(&w.mu_);
                return nullptr;
            }
            pthread_mutex_unlock(&w.mu_);
            const long long wait = kIdleCloseNs - idle;
            struct timespec t = {time_t(wait / kSecondNs), long(wait % kSecondNs)};
            while (nanosleep(&t, &t) != 0 && errno == EINTR) {}
        }
    }

    pthread_mutex_t mu_ = PTHREAD_MUTEX_INITIALIZER;
    sem_t started_; // the closing thread has begun
    ze::UniqueFd fd_;
    int dirWd_ = -1, fileWd_ = -1;
    std::string dir_, base_;
    long long armedAt_ = 0, lastLook_ = 0, lastEnd_ = 0, failedAt_ = 0, lastUse_ = 0;
    bool closing_ = false; // the closing thread runs
};

struct State {
    World world;
    std::string path;
    Stamp stamp;
    bool loaded = false;
    bool forced = false;
    bool racy = false;   // the stamp may hide a change: read again at the next look
    bool parsed = false; // the world was read from `text`
    std::string text;
    // The last complaint and the stamp it was about: said once for each
    // state of the file.
    std::string complaint;
    Stamp complainedOf;
    Watch watch;
};

// The state, once made. It is made and used under the process mutex, which
// fork holds from its prepare handler to the one after it.
State *gMade = nullptr;

State &St()
{
    static State *s = gMade = new State; // kept to the end: clean-up at exit may still ask
    return *s;
}

void Complain(State &s, const std::string &what)
{
    const std::string line =
        "libze: world file " + s.path + ": " + what + "; using an empty world\n";
    if (line == s.complaint && s.stamp == s.complainedOf)
        return; // read again, found as it was
    s.complaint = line;
    s.complainedOf = s.stamp;
    std::fputs(line.c_str(), stderr);
}

// Reads the file at s.path; `seen` is what stat said of it just before.
// `unchanged`: the stamp is that of the last load, so that the same text is
// the same file, and the world in use stays (with what ZebSetPort2 wrote).
void Load(State &s, const Stamp &seen, bool unchanged)
{
    const long long loadedAt = NowNs(CLOCK_REALTIME);
    std::string text;
    struct stat st;
    int error = 0;
    const ze::FileRead read = ze::ReadWholeFile(s.path.c_str(), kMaxFileSize, text, &st, error);
    s.stamp = Stamp();
    if (read == ze::FileRead::Failed)
        s.stamp = seen; // read again when it changes, not at every check
    else if (read == ze::FileRead::Done || read == ze::FileRead::TooLarge)
        s.stamp = StampOf(st);
    s.racy = RacilyClean(s.stamp, loadedAt);
    if (unchanged && s.parsed && read == ze::FileRead::Done && text == s.text)
        return;
    s.world = World();
    s.parsed = false;
    s.text.clear();
    World w;
    std::string what;
    switch (read) {
    case ze::FileRead::Missing:
        s.complaint.clear();
        return;
    case ze::FileRead::Failed:
        Complain(s, std::strerror(error));
        return;
    case ze::FileRead::NotRegular:
        Complain(s, "not a regular file");
        return;
    case ze::FileRead::TooLarge:
        Complain(s, "file larger than " + std::to_string(kMaxFileSize) + " bytes");
        return;
    case ze::FileRead::Done:
        break;
    }
    if (!ParseWorld(text, w, what)) {
        Complain(s, what);
        return;
    }
    s.complaint.clear();
    s.world = std::move(w);
    s.text = std::move(text);
    s.parsed = true;
}

} // namespace

World &Refresh()
{
    State &s = St();
    const char *env = std::getenv("ZESIM_FILE");
    const char *path = (env && *env) ? env : kDefaultPath;
    const Look look = s.watch.Check();
    if (s.loaded && !s.forced && s.path == path && look == Look::None)
        return s.world;
    // Watched before the look: a change while looking is an event for the next check.
    s.watch.Arm(path);
    struct stat st;
    Stamp now;
    if (::stat(path, &st) == 0 && S_ISREG(st.st_mode))
        now = StampOf(st);
    const bool restamped = !(now == s.stamp);
    if (!s.loaded || s.forced || s.path != path || look == Look::Reload || s.racy || restamped) {
        const bool unchanged = s.loaded && !s.forced && s.path == path && !restamped;
        s.path = path;
        s.loaded = true;
        s.forced = false;
        Load(s, now, unchanged);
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

void BeforeFork()
{
    if (gMade)
        gMade->watch.BeforeFork();
}

void AfterFork(bool inChild)
{
    if (!gMade)
        return;
    if (inChild)
        gMade->watch.AfterForkInChild();
    else
        gMade->watch.AfterForkInParent();
}

} // namespace zesim
