// Failing system calls under the file layer and the profile save: write,
// pwrite, fsync, rename, truncate, ftruncate and fallocate fail (or write
// writes little) for files in the test's scratch folder; each failure is
// reported and the old file survives.
// The calls are replaced in this program itself: its definitions come before
// the C library's, and pass everything else on to it.
#include "ini_helpers.h"

#include "common/scratch.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What fails: the call's name, and the errno it gives (0: none fails).
struct Failure {
    const char *call = "";
    int error = 0;
    std::size_t shortWrite = 0; // write writes at most this many bytes
    int skip = 0;               // the first calls that succeed all the same
    int times = -1;             // how many calls fail after those, -1 every one
};
Failure failing;
std::string watched; // only files below this folder are touched

template<class F> F Next(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool Inside(const char *path)
{
    return !watched.empty() && path && std::strncmp(path, watched.c_str(), watched.size()) == 0;
}

bool InsideFd(int fd)
{
    if (watched.empty() || fd < 0)
        return false;
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return false;
    target[n] = '\0';
    return Inside(target);
}

// Whether this call (to a watched file) fails.
bool Fails(const char *call)
{
    if (failing.error == 0 || std::strcmp(failing.call, call) != 0)
        return false;
    if (failing.skip > 0) {
        --failing.skip;
        return false;
    }
    if (failing.times == 0)
        return false;
    if (failing.times > 0)
        --failing.times;
    errno = failing.error;
    return true;
}

} // namespace

extern "C" ssize_t write(int fd, const void *data, size_t size)
{
    static auto real = Next<ssize_t (*)(int, const void *, size_t)>("write");
    if (InsideFd(fd)) {
        if (Fails("write"))
            return -1;
        if (failing.shortWrite && size > failing.shortWrite)
            size = failing.shortWrite;
    }
    return real(fd, data, size);
}

extern "C" ssize_t pwrite(int fd, const void *data, size_t size, off_t at)
{
    static auto real = Next<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
    if (InsideFd(fd) && Fails("pwrite"))
        return -1;
    return real(fd, data, size, at);
}

extern "C" ssize_t pwrite64(int fd, const void *data, size_t size, off_t at)
{
    return pwrite(fd, data, size, at);
}

extern "C" int fsync(int fd)
{
    static auto real = Next<int (*)(int)>("fsync");
    if (InsideFd(fd) && Fails("fsync"))
        return -1;
    return real(fd);
}

extern "C" int rename(const char *from, const char *to)
{
    static auto real = Next<int (*)(const char *, const char *)>("rename");
    if (Inside(to) && Fails("rename"))
        return -1;
    return real(from, to);
}

extern "C" int truncate(const char *path, off_t length)
{
    static auto real = Next<int (*)(const char *, off_t)>("truncate");
    if (Inside(path) && Fails("truncate"))
        return -1;
    return real(path, length);
}

extern "C" int ftruncate(int fd, off_t length)
{
    static auto real = Next<int (*)(int, off_t)>("ftruncate");
    if (InsideFd(fd) && Fails("ftruncate"))
        return -1;
    return real(fd, length);
}

extern "C" int ftruncate64(int fd, off_t length)
{
    return ftruncate(fd, length);
}

extern "C" int fallocate(int fd, int mode, off_t at, off_t length)
{
    static auto real = Next<int (*)(int, int, off_t, off_t)>("fallocate");
    if (InsideFd(fd) && Fails("fallocate"))
        return -1;
    return real(fd, mode, at, length);
}

extern "C" int fallocate64(int fd, int mode, off_t at, off_t length)
{
    return fallocate(fd, mode, at, length);
}

namespace {

using vrn::FileException;
using vrn::FileString;
using vrn::ProfilingIni;

// f throws the file exception message, with errno error, naming file.
template<class F>
void ExpectFailure(
    F f, int64_t message, int error, const std::string &file, const std::string &what)
{
    try {
        f();
        ADD_FAILURE() << what << ": no exception";
    } catch (const FileException &e) {
        EXPECT_EQ(e.GetCode(), message) << what;
        EXPECT_EQ(e.systemError, error) << what;
        EXPECT_EQ(e.fileName, file) << what;
    }
}

class IoFailures : public ::testing::Test {
protected:
    void SetUp() override { watched = dir + "/"; }
    void TearDown() override
    {
        failing = Failure();
        watched.clear();
    }
    std::string At(const std::string &name) const { return folder.Path(name); }
    void Put(const std::string &name, const std::string &bytes) const { folder.Write(name, bytes); }
    std::string Get(const std::string &name) const { return folder.Read(name); }
    std::vector<std::string> Entries() const { return FolderNames(dir); }
    // Loads p.ini into p and gives x a long value.
    void Change(ProfilingIni &p) const
    {
        p.Load(FileString(At("p.ini").c_str()));
        p.SetTopic("A");
        p.WriteString("x", std::string(100000, 'y'));
    }
    testcommon::ScratchFolder folder {"io_failures_test"};
    const std::string dir = folder.path();
};

// A save whose write, sync or rename fails reports it (the message, the
// profile's name, errno), leaves the old file and no temporary file, and
// keeps the changes for a later save.
TEST_F(IoFailures, FailedSaveStepsAreReportedAndTheOldFileStays)
{
    const struct {
        const char *call;
        int error;
        int64_t message;
    } cases[] = {
        {"write", ENOSPC, 1010},
        {"write", EIO, 1010},
        {"fsync", EIO, 1010},
        {"rename", EIO, 1007},
    };
    for (const auto &c : cases) {
        Put("p.ini", "[A]\nx=1\n");
        ProfilingIni p;
        Change(p);
        failing.call = c.call;
        failing.error = c.error;
        ExpectFailure([&] { p.Save(); }, c.message, c.error, At("p.ini"), c.call);
        failing = Failure();
        EXPECT_EQ(Get("p.ini"), "[A]\nx=1\n") << c.call;
        EXPECT_EQ(Entries(), std::vector<std::string> {"p.ini"}) << c.call;
        EXPECT_TRUE(p.modified) << c.call;
        p.Save();
        EXPECT_EQ(Get("p.ini"), "[A]\nx=" + std::string(100000, 'y') + "\n\n") << c.call;
    }
}

// An in-place save (the profile has a second name) whose journal, space,
// write, cut or sync fails reports it, puts the old text back and leaves no
// journal; the changes stay for a later save. Where the old text cannot be
// put back either, the journal stays and the next load puts it back.
TEST_F(IoFailures, FailedInPlaceSaveStepsPutTheOldTextBack)
{
    testcommon::ScopedEnv state("XDG_STATE_HOME", At("state").c_str());
    testcommon::ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    const struct {
        const char *call;
        int error;
        int skip, times; // as in Failure
        bool journalStays;
    } cases[] = {
        {"write", ENOSPC, 0, -1, false}, // the journal
        {"fsync", EIO, 0, -1, false},    // the journal
        {"fsync", EIO, 1, -1, false},    // the journal's folder
        {"fallocate", ENOSPC, 0, -1, false}, {"pwrite", ENOSPC, 0, 1, false},
        {"pwrite", EIO, 0, 1, false}, {"ftruncate", EIO, 0, 1, false},
        {"fsync", EIO, 2, 1, false}, // the file
        {"fsync", EIO, 2, -1, true}, // the file, and again after the old text
    };
    const std::string old = "[A]\nx=" + std::string(50000, 'o') + "\n";
    const std::string now = "[A]\nx=" + std::string(100000, 'y') + "\n\n";
    for (const auto &c : cases) {
        const std::string trace = std::string(c.call) + " skip " + std::to_string(c.skip) +
            " times " + std::to_string(c.times);
        Put("p.ini", old);
        unlink(At("q.ini").c_str());
        ASSERT_EQ(link(At("p.ini").c_str(), At("q.ini").c_str()), 0);
        ProfilingIni p;
        Change(p);
        failing = Failure {c.call, c.error, 0, c.skip, c.times};
        ExpectFailure([&] { p.Save(); }, 1010, c.error, At("p.ini"), trace);
        failing = Failure();
        EXPECT_EQ(Get("q.ini"), old) << trace;
        EXPECT_EQ(FolderNames(At("state/vrn")).size(), c.journalStays ? 1u : 0u) << trace;
        EXPECT_TRUE(p.modified) << trace;
        ProfilingIni reader;
        reader.Load(FileString(At("q.ini").c_str()));
        EXPECT_EQ(FolderNames(At("state/vrn")), std::vector<std::string> {}) << trace;
        p.Save();
        EXPECT_EQ(Get("q.ini"), now) << trace;
        EXPECT_EQ(FolderNames(At("state/vrn")), std::vector<std::string> {}) << trace;
    }
}

// A write that takes only some of the bytes is continued, not taken for all.
TEST_F(IoFailures, ShortWritesAreContinued)
{
    failing.shortWrite = 7;
    ProfilingIni p;
    p.Load(FileString(At("p.ini").c_str()));
    p.WriteString("k", std::string(1000, 'v'));
    p.Save();
    failing = Failure();
    EXPECT_EQ(Get("p.ini"), "[General]\nk=" + std::string(1000, 'v') + "\n\n");
}

TEST_F(IoFailures, FileFlushReportsAFailedSync)
{
    vrn::File file(At("f"));
    file.Create(0);
    file.Write("abc", 3);
    failing.call = "fsync";
    failing.error = EIO;
    try {
        file.Flush();
        ADD_FAILURE() << "no exception";
    } catch (const FileException &e) {
        EXPECT_EQ(e.GetCode(), 1010);
        EXPECT_EQ(e.systemError, EIO);
        EXPECT_EQ(e.fileName, At("f"));
    }
}

TEST_F(IoFailures, WipeReportsAFailedCut)
{
    Put("w", "secret");
    failing.call = "truncate";
    failing.error = EIO;
    try {
        vrn::File(At("w")).Wipe();
        ADD_FAILURE() << "no exception";
    } catch (const FileException &e) {
        EXPECT_EQ(e.GetCode(), 1010);
        EXPECT_EQ(e.systemError, EIO);
    }
    failing = Failure();
    // Overwritten, not cut: the file and its size survive.
    EXPECT_EQ(Get("w"), std::string(6, '\0'));
}

} // namespace
