// Loading of the world file with change detection ("hot plug").
#include "simstate.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zesim {

namespace {

const char kDefaultPath[] = "/etc/drov/SELVANE/ZESIM.INI";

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

struct State {
    World world;
    std::string path;
    Stamp stamp;
    bool loaded = false;
};

State &St()
{
    static State *s = new State; // kept to the end: clean-up at exit may still ask
    return *s;
}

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

void Complain(const std::string &path, const std::string &what)
{
    std::fprintf(
        stderr, "libze: world file %s: %s; using an empty world\n", path.c_str(), what.c_str());
}

// Reads the file through one descriptor so that the stamp and the text belong
// together.
void Load(State &s, const std::string &path)
{
    s.world = World();
    s.stamp = Stamp();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            Complain(path, std::strerror(errno));
        return;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        Complain(path, "not a regular file");
        return;
    }
    s.stamp = StampOf(st);
    if (std::size_t(st.st_size) > kMaxFileSize) {
        ::close(fd);
        Complain(path, "file larger than " + std::to_string(kMaxFileSize) + " bytes");
        return;
    }
    std::string text;
    char buf[65536];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            Complain(path, std::strerror(errno));
            return;
        }
        if (n == 0)
            break;
        text.append(buf, std::size_t(n));
        if (text.size() > kMaxFileSize)
            break;
    }
    ::close(fd);
    World w;
    std::string error;
    if (!ParseWorld(text, w, error)) {
        Complain(path, error);
        return;
    }
    s.world = std::move(w);
}

} // namespace

World &Refresh()
{
    State &s = St();
    const char *env = std::getenv("ZESIM_FILE");
    std::string path = (env && *env) ? env : kDefaultPath;
    struct stat st;
    Stamp now;
    if (::stat(path.c_str(), &st) == 0)
        now = StampOf(st);
    if (!s.loaded || path != s.path || !(now == s.stamp)) {
        s.path = path;
        s.loaded = true;
        Load(s, path);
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

void ForceReload()
{
    St().loaded = false;
}

} // namespace zesim
