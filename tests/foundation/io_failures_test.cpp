// Failing system calls under the file layer and the profile save: write,
// fsync, rename and truncate fail (or write writes little) for files in the
// test's scratch folder; each failure is reported and the old file survives.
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

bool Fails(const char *call)
{
    return failing.error != 0 && std::strcmp(failing.call, call) == 0;
}

} // namespace

extern "C" ssize_t write(int fd, const void *data, size_t size)
{
    static auto real = Next<ssize_t (*)(int, const void *, size_t)>("write");
    if (InsideFd(fd)) {
        if (Fails("write")) {
            errno = failing.error;
            return -1;
        }
        if (failing.shortWrite && size > failing.shortWrite)
            size = failing.shortWrite;
    }
    return real(fd, data, size);
}

extern "C" int fsync(int fd)
{
    static auto real = Next<int (*)(int)>("fsync");
    if (Fails("fsync") && InsideFd(fd)) {
        errno = failing.error;
        return -1;
    }
    return real(fd);
}

extern "C" int rename(const char *from, const char *to)
{
    static auto real = Next<int (*)(const char *, const char *)>("rename");
    if (Fails("rename") && Inside(to)) {
        errno = failing.error;
        return -1;
    }
    return real(from, to);
}

extern "C" int truncate(const char *path, off_t length)
{
    static auto real = Next<int (*)(const char *, off_t)>("truncate");
    if (Fails("truncate") && Inside(path)) {
        errno = failing.error;
        return -1;
    }
    return real(path, length);
}

namespace {

using vrn::FileException;
using vrn::FileString;
using vrn::ProfilingIni;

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
        p.Load(FileString(At("p.ini").c_str()));
        p.SetTopic("A");
        p.WriteString("x", std::string(100000, 'y'));
        failing.call = c.call;
        failing.error = c.error;
        try {
            p.Save();
            ADD_FAILURE() << c.call << ": no exception";
        } catch (const FileException &e) {
            EXPECT_EQ(e.GetCode(), c.message) << c.call;
            EXPECT_EQ(e.systemError, c.error) << c.call;
            EXPECT_EQ(e.fileName, At("p.ini")) << c.call;
        }
        failing = Failure();
        EXPECT_EQ(Get("p.ini"), "[A]\nx=1\n") << c.call;
        EXPECT_EQ(Entries(), std::vector<std::string> {"p.ini"}) << c.call;
        EXPECT_TRUE(p.modified) << c.call;
        p.Save();
        EXPECT_EQ(Get("p.ini"), "[A]\nx=" + std::string(100000, 'y') + "\n\n") << c.call;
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
