// Named files: open modes, reading, writing, truncation, wiping, folder chains,
// errno mapped to messages.
#include <vrn>

#include "common/process.h"
#include "common/scratch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using vrn::File;
using vrn::FileException;
using vrn::FileString;

// Gives the program name and prefix that the full message texts below expect.
class Parvex : public vrn::Application {
public:
    Parvex() : vrn::Application("QX", "Parvex") {}
    int Run() override { return 0; }
};

// Each test works in its own scratch folder, which is also the working folder.
class Files : public ::testing::Test {
protected:
    std::string Path(const std::string &sub) const { return scratch.Path(sub); }
    void Put(const std::string &sub, const std::string &bytes) const { scratch.Write(sub, bytes); }
    std::string Get(const std::string &sub) const { return scratch.Read(sub); }
    bool Exists(const std::string &sub) const
    {
        // Any failure of stat counts as absent, not just a missing name.
        struct stat st;
        return stat(Path(sub).c_str(), &st) == 0;
    }

    // Members are built in this order and destroyed in reverse: dir needs scratch, and cwd needs
    // dir. At the end cwd goes first, before the scratch folder it points to.
    Parvex app;
    testcommon::ScratchFolder scratch {"ffiles"};
    const std::string dir = scratch.path();
    testcommon::WorkingFolder cwd {dir};
};

// Runs body and returns the FileException it throws; fails when none comes.
template<typename Body> FileException Thrown(Body body)
{
    // Only a FileException is caught; another type passes through to the test framework. The
    // result is a copy, since the caught object ends with its handler. If nothing is thrown, the
    // failure is recorded and a default exception lets the test go on.
    try {
        body();
    } catch (const FileException &e) {
        return e;
    }
    ADD_FAILURE() << "no FileException";
    return FileException();
}

TEST_F(Files, ExistenceFlagsAndEmptyName)
{
    Put("there", "x");
    // Reports 1001 with system error 0, whereas plain flags 1 on a missing file, tried in
    // OpenModes, report the same number with ENOENT.
    FileException e = Thrown([&] { File(Path("missing")).Open(0x2001); });
    EXPECT_EQ(e.GetCode(), 1001);
    EXPECT_EQ(e.fileName, Path("missing"));
    EXPECT_EQ(e.systemError, 0);

    // The file exists, which these flags refuse with 1029, in Open as well as in Create. Its
    // contents must come through both refusals untouched.
    e = Thrown([&] { File(Path("there")).Open(0x1001); });
    EXPECT_EQ(e.GetCode(), 1029);
    e = Thrown([&] { File(Path("there")).Create(0x1000 | 3); });
    EXPECT_EQ(e.GetCode(), 1029);
    EXPECT_EQ(Get("there"), "x");

    File unnamed;
    e = Thrown([&] { unnamed.Open(1); });
    EXPECT_EQ(e.GetCode(), 1003);
    EXPECT_STREQ(e.GetText(), "Parvex: fatal error QX1003 - file <none> cannot be opened.");
    e = Thrown([&] { unnamed.Create(3); });
    EXPECT_EQ(e.GetCode(), 1003);
    EXPECT_TRUE(e.fileName.empty());
}

TEST_F(Files, OpenModes)
{
    // A missing file: reading or updating fails with ENOENT, creating makes it.
    for (unsigned flags : {1u, 3u}) {
        FileException e = Thrown([&] { File(Path("missing")).Open(flags); });
        EXPECT_EQ(e.GetCode(), 1001) << flags;
        EXPECT_EQ(e.systemError, ENOENT) << flags;
        EXPECT_FALSE(Exists("missing"));
    }
    {
        // The inner scope ends the file before its contents are compared, so the destructor has to
        // bring the written bytes to the file.
        File created(Path("made"));
        created.Create(3);
        EXPECT_TRUE(created.GetImpl()->IsOpen());
        EXPECT_EQ(created.GetSize(), 0u);
        created.Write("abc", 3);
    }
    EXPECT_EQ(Get("made"), "abc");

    // Three outcomes are told apart: emptying first ("new"), overwriting from the start and
    // keeping the tail ("NEW" over "old contents" gives "NEW contents"), and appending ("old"
    // becomes "old+").
    struct Case {
        unsigned flags;
        const char *before; // null: missing
        const char *write;
        const char *after;
    } cases[] = {
        {6, "old contents", "new", "new"}, {6, nullptr, "new", "new"},
        {3, "old contents", "NEW", "NEW contents"}, {0x000A, "old", "+", "old+"},
        {0x0009, nullptr, "+", "+"}, {0x0202, nullptr, "new", "new"}, {0x0203, "old", "N", "Nld"},
        {0x0208, nullptr, "+", "+"}, // append with create-when-missing creates
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        // Clears what the last row left, so that a null before really means a missing file. In the
        // first round there is nothing to remove, and the result is ignored.
        unlink(Path("f").c_str());
        if (c.before)
            Put("f", c.before);
        File f(Path("f"));
        f.Open(c.flags);
        f.Write(c.write, strlen(c.write));
        f.Close();
        // Closing an opened file drops its implementation, unlike the failed opens below.
        EXPECT_EQ(f.GetImpl(), nullptr);
        EXPECT_EQ(Get("f"), c.after);
    }

    // Refused combinations and modes without a direction leave the file alone.
    Put("f", "keep");
    // These are turned down with system error 0, so the number is the plain "cannot be opened" and
    // not one derived from errno.
    for (unsigned flags : {0x000Cu, 0x000Eu, 0u, 0x8000u}) {
        File f(Path("f"));
        FileException e = Thrown([&] { f.Open(flags); });
        EXPECT_EQ(e.GetCode(), 1003) << flags;
        EXPECT_EQ(e.systemError, 0) << flags;
        ASSERT_NE(f.GetImpl(), nullptr); // the failed implementation stays, closed
        EXPECT_FALSE(f.GetImpl()->IsOpen());
        // Close does nothing to an implementation that is not open. Only Discard removes it.
        f.Close();
        EXPECT_NE(f.GetImpl(), nullptr);
        f.Discard();
        EXPECT_EQ(f.GetImpl(), nullptr);
    }
    EXPECT_EQ(Get("f"), "keep");
}

// Errors carry the resolved name, so a message does not depend on the reader knowing the working
// folder.
TEST_F(Files, FailuresNameTheNormalisedPath)
{
    Put("plain", "x");
    // A relative name is shown as the absolute path the implementation opened.
    FileException e = Thrown([&] { File("plain/inner").Open(1); });
    EXPECT_EQ(e.GetCode(), 1002);
    EXPECT_EQ(e.systemError, ENOTDIR);
    EXPECT_EQ(e.fileName, Path("plain/inner"));
    EXPECT_EQ(std::string(e.GetText()),
        "Parvex: fatal error QX1002 - folder not found: " + Path("plain/inner") + ".");

    // There is no folder "sub", yet the name comes out as "absent" in the working folder: the ".."
    // is resolved in the text of the name.
    e = Thrown([&] { File("sub/../absent").Open(3); });
    EXPECT_EQ(e.fileName, Path("absent"));
}

// Certain errno values choose the message number themselves; for the others the caller's number
// stands. ENOENT turns a given 1009 into 1001, while EIO leaves 1009 as it is.
TEST_F(Files, ErrnoTable)
{
    struct Case {
        int error;
        long given;
        int64_t number;
    } cases[] = {
        {ENOENT, 1009, 1001},
        {ENOTDIR, 1010, 1002},
        {ENFILE, 1003, 1012},
        {EMFILE, 1003, 1012},
        {EPERM, 1003, 1013},
        {ENOMEM, 1009, 1014},
        {EEXIST, 1003, 1029},
        {EACCES, 1003, 1003},
        {EIO, 1009, 1009},
        {ENOSPC, 1010, 1010},
        {0, 1010, 1010},
    };
    for (const Case &c : cases) {
        vrn::FileImplStream impl;
        FileException e = Thrown([&] {
            // Set directly before the call, as any library call in between could change errno.
            errno = c.error;
            impl.ThrowErrno(c.given);
        });
        EXPECT_EQ(e.GetCode(), c.number) << c.error;
        EXPECT_EQ(e.systemError, c.error);
        EXPECT_TRUE(e.fileName.empty()); // never opened: shown as "<none>"
    }
}

TEST_F(Files, PermissionDeniedIsCannotBeOpened)
{
    // Root is not held back by the permission bits, so the open would succeed and nothing would be
    // thrown.
    if (geteuid() == 0)
        GTEST_SKIP() << "root opens any file";
    Put("locked", "x");
    ASSERT_EQ(chmod(Path("locked").c_str(), 0), 0);
    FileException e = Thrown([&] { File(Path("locked")).Open(1); });
    EXPECT_EQ(e.GetCode(), 1003);
    // EACCES keeps the number for a failed open, while EPERM has a number of its own in the table
    // above.
    EXPECT_EQ(e.systemError, EACCES);
}

TEST_F(Files, Reading)
{
    Put("data", "0123456789");
    File f(Path("data"));
    char buffer[16] = {};
    // The last argument asks for the full size: true throws 1009 when fewer bytes arrive, false
    // returns the count that was read.
    FileException e = Thrown([&] { f.Read(buffer, 4, true); });
    EXPECT_EQ(e.GetCode(), 1009); // not opened
    EXPECT_EQ(e.fileName, Path("data"));

    f.Open(1);
    EXPECT_EQ(f.GetSize(), 10u);
    EXPECT_EQ(f.Read(buffer, 4, true), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(f.GetImpl()->Tell(), 4);
    EXPECT_EQ(f.GetSize(), 10u); // the size query keeps the position
    // Sixteen bytes are asked for at position 4 of 10, so the remaining 6 come back. A further
    // read gives 0 without an error.
    EXPECT_EQ(f.Read(buffer, 16, false), 6u);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(f.Read(buffer, 16, false), 0u);
    // Asking for no bytes is met even at the end of the file, so the strict form does not throw.
    EXPECT_EQ(f.Read(buffer, 0, true), 0u);

    // The end of file does not stick: rewinding reads again.
    f.Rewind();
    EXPECT_EQ(f.GetSize(), 10u);
    e = Thrown([&] { f.Read(buffer, 16, true); });
    EXPECT_EQ(e.GetCode(), 1009);
    EXPECT_EQ(e.fileName, Path("data"));
    // The failed read has used up what was left, so the position is set again before the next full
    // read.
    f.Rewind();
    EXPECT_EQ(f.Read(buffer, 10, true), 10u);
    EXPECT_EQ(f.Read(buffer, 1, false), 0u);
    // The read before this ran into the end. Seeking must clear that state, and from 8 of 10
    // exactly two bytes remain.
    f.GetImpl()->Seek(8);
    EXPECT_EQ(f.Read(buffer, 2, true), 2u);
    EXPECT_EQ(std::string(buffer, 2), "89");
}

TEST_F(Files, ReadAfterWriteAndSeekToEnd)
{
    File f(Path("rw"));
    // Open refuses flags 0, but Create accepts them and gives a file that can be both written and
    // read.
    f.Create(0);
    f.Write("hello", 5);
    // Goes back to the start and also separates writing from reading on the same stream; without
    // it the read would begin behind "hello".
    f.Rewind();
    char buffer[8] = {};
    EXPECT_EQ(f.Read(buffer, 5, true), 5u);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    // Separates reading from writing again and sets the position to 5, so the six new bytes bring
    // the size to 11.
    f.SeekToEnd();
    f.Write(" world", 6);
    EXPECT_EQ(f.GetImpl()->GetSize64(), 11u);
    f.Close();
    EXPECT_EQ(Get("rw"), "hello world");
}

TEST_F(Files, ClosedFileCallsThrowInsteadOfCrashing)
{
    File f(Path("never"));
    // Calls that write report 1010, while those that ask for size or position report 1009. Close
    // and Discard have nothing to do and stay silent, and none of the calls creates the file.
    EXPECT_EQ(Thrown([&] { f.Write("x", 1); }).GetCode(), 1010);
    EXPECT_EQ(Thrown([&] { f.Flush(); }).GetCode(), 1010);
    EXPECT_EQ(Thrown([&] { f.GetSize(); }).GetCode(), 1009);
    EXPECT_EQ(Thrown([&] { f.Rewind(); }).GetCode(), 1009);
    EXPECT_EQ(Thrown([&] { f.SeekToEnd(); }).GetCode(), 1009);
    f.Close();
    f.Discard();
    EXPECT_FALSE(Exists("never"));
}

TEST_F(Files, Names)
{
    File f;
    FileException e = Thrown([&] { f.GetName(); });
    EXPECT_EQ(e.GetCode(), 1016);
    EXPECT_NE(std::string(e.GetText()).find("<none>"), std::string::npos);
    // SetName stores the name as given; it is not made absolute here. Passing null afterwards
    // takes the name away again, and asking for it fails with 1016.
    f.SetName("a/b");
    EXPECT_EQ(f.GetName(), "a/b");
    f.SetName(nullptr);
    EXPECT_EQ(Thrown([&] { f.GetName(); }).GetCode(), 1016);
}

// Records the pieces Wipe writes.
class RecordingFile : public File {
public:
    using File::File;
    // Wipe writes through this virtual call, which is how its pieces can be seen. They are passed
    // on to the base class so that the file is really overwritten.
    void Write(const void *data, std::size_t size) override
    {
        const char *bytes = static_cast<const char *>(data);
        for (std::size_t i = 0; i < size; ++i)
            if (bytes[i] != 0)
                ++nonZero;
        // Noted before the real write, so a piece whose write fails would still be listed.
        pieces.push_back(size);
        File::Write(data, size);
    }
    std::vector<std::size_t> pieces;
    std::size_t nonZero = 0;
};

TEST_F(Files, Wipe)
{
    RecordingFile missing(Path("missing"));
    // Nothing to wipe is a plain false, not an error, and the file is not created by trying. A
    // missing folder on the way counts the same.
    EXPECT_FALSE(missing.Wipe());
    EXPECT_FALSE(Exists("missing"));
    EXPECT_FALSE(RecordingFile(Path("nofolder/missing")).Wipe());

    Put("big", std::string(100000, 'S'));
    RecordingFile big(Path("big"));
    EXPECT_TRUE(big.Wipe());
    // The 100000 bytes go out as one full piece of 61440 and the remaining 38560, all zeros.
    EXPECT_EQ(big.pieces, (std::vector<std::size_t> {61440, 38560}));
    EXPECT_EQ(big.nonZero, 0u);
    // Wipe closes the file itself. The name stays in the folder with a length of 0.
    EXPECT_EQ(big.GetImpl(), nullptr);
    EXPECT_TRUE(Exists("big"));
    EXPECT_EQ(Get("big"), "");

    Put("empty", "");
    RecordingFile empty(Path("empty"));
    // An empty file counts as wiped though nothing had to be written.
    EXPECT_TRUE(empty.Wipe());
    EXPECT_TRUE(empty.pieces.empty());

    Put("plain", "x");
    // A path through a plain file is an error rather than "missing", so it throws instead of
    // returning false. The same goes for a folder, which cannot be opened for writing.
    FileException e = Thrown([&] { RecordingFile(Path("plain/inner")).Wipe(); });
    EXPECT_EQ(e.GetCode(), 1002);
    ASSERT_EQ(mkdir(Path("folder").c_str(), 0777), 0);
    e = Thrown([&] { RecordingFile(Path("folder")).Wipe(); });
    EXPECT_EQ(e.GetCode(), 1003);
    EXPECT_EQ(e.systemError, EISDIR);

    // A file that cannot be cut is not reported as wiped.
    e = Thrown([&] { File("/dev/null").Wipe(); });
    EXPECT_EQ(e.GetCode(), 1010);
    EXPECT_EQ(e.systemError, EINVAL);
}

TEST_F(Files, TruncateCutsAtThePositionAndKeepsTheRest)
{
    Put("rw", "0123456789");
    {
        File f(Path("rw"));
        f.Open(3);
        char buffer[4];
        ASSERT_EQ(f.Read(buffer, 4, true), 4u);
        // The position becomes the new size: after four bytes read, "0123" remains. The file stays
        // open at 4, so the next byte lands right behind them.
        f.GetImpl()->Truncate();
        EXPECT_TRUE(f.GetImpl()->IsOpen());
        EXPECT_EQ(f.GetImpl()->Tell(), 4);
        f.Write("X", 1);
    }
    EXPECT_EQ(Get("rw"), "0123X");

    // Write only: the reopen must not empty the file it just cut.
    {
        File f(Path("wo"));
        // Flags 6 empty the file when it is opened. Used again unchanged for a reopen, they would
        // lose "abcde" as well.
        f.Open(6);
        f.Write("abcdefgh", 8);
        f.GetImpl()->Seek(5);
        f.GetImpl()->Truncate();
        EXPECT_EQ(f.GetImpl()->Tell(), 5);
        f.Write("!", 1);
    }
    EXPECT_EQ(Get("wo"), "abcde!");
}

TEST_F(Files, WriteThroughFlushes)
{
    File f(Path("through"));
    // The 0x8000 bit makes a write reach the file at once, so its bytes can be read back while it
    // is still open.
    f.Open(0x8000 | 6);
    f.Write("now", 3);
    EXPECT_EQ(Get("through"), "now"); // still open

    File buffered(Path("buffered"));
    buffered.Open(6);
    // Five bytes stay in the buffer, so another reader sees an empty file until Flush.
    buffered.Write("later", 5);
    EXPECT_EQ(Get("buffered"), "");
    buffered.Flush();
    EXPECT_EQ(Get("buffered"), "later");
}

// Writes to this device fail with ENOSPC. A small write merely fills the buffer and seems to
// succeed, so the call that empties the buffer has to report the loss.
TEST_F(Files, WritesThatNeverReachTheFileAreReported)
{
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    struct Step {
        const char *what;
        void (*run)(File &);
    } steps[] = {
        {"Discard", [](File &f) { f.Discard(); }},
        {"Close", [](File &f) { f.Close(); }},
        {"Flush", [](File &f) { f.Flush(); }},
        {"Truncate", [](File &f) { f.GetImpl()->Truncate(); }},
        {"write-through", [](File &f) { f.Write("y", 1); }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        File f("/dev/full");
        // The write-through step must fail in its own Write, so it gets the extra bit and no
        // earlier write. The other steps need "small" waiting in the buffer.
        f.Open(std::string(step.what) == "write-through" ? 0x8006 : 6);
        if (std::string(step.what) != "write-through")
            f.Write("small", 5);
        FileException e = Thrown([&] { step.run(f); });
        EXPECT_EQ(e.GetCode(), 1010);
        EXPECT_EQ(e.systemError, ENOSPC);
        EXPECT_EQ(e.fileName, "/dev/full");
    }
    File f("/dev/full");
    f.Open(6);
    // One MiB is more than the buffer takes, so here Write itself fails, without a flush.
    std::vector<char> large(1 << 20, 'x');
    EXPECT_EQ(Thrown([&] { f.Write(large.data(), large.size()); }).GetCode(), 1010);
}

TEST_F(Files, Times)
{
    Put("t", "x");
    File f(Path("t"));
    f.Open(1);
    const uint32_t accessed = 100000000u, modified = 200000000u;
    // The first time is passed as 0, and yet the value read back for it below is above 0.
    f.GetImpl()->SetTime(0, accessed, modified);
    uint32_t c = 0, a = 0, m = 0;
    f.GetImpl()->GetTime(c, a, m);
    EXPECT_EQ(a, accessed);
    EXPECT_EQ(m, modified);
    EXPECT_GT(c, 0u);
    struct stat st;
    ASSERT_EQ(stat(Path("t").c_str(), &st), 0);
    // File times count seconds from the start of 2000 in UTC, so the system's value is larger by
    // 946684800: 200000000 is stored as 1146684800.
    EXPECT_EQ(st.st_mtime, static_cast<time_t>(modified) + 946684800);

    // The file is removed while f still has it open. Both time calls then fail with 1001, so they
    // go by the name and not by the open stream.
    ASSERT_EQ(unlink(Path("t").c_str()), 0);
    FileException e = Thrown([&] { f.GetImpl()->GetTime(c, a, m); });
    EXPECT_EQ(e.GetCode(), 1001);
    e = Thrown([&] { f.GetImpl()->SetTime(0, accessed, modified); });
    EXPECT_EQ(e.GetCode(), 1001);
    EXPECT_EQ(e.systemError, ENOENT);
}

// A file is replaced whole, keeping its rights; anything but a regular file,
// and a folder that is missing, are refused and left as they were.
TEST_F(Files, ReplaceFile)
{
    Put("r", "old text");
    // An unusual mode, chosen so that a newly made file is unlikely to have it by default. Finding
    // it afterwards shows that the rights were carried over.
    ASSERT_EQ(chmod(Path("r").c_str(), 0604), 0);
    vrn::ReplaceFile(FileString(Path("r").c_str()), "new", 3);
    EXPECT_EQ(Get("r"), "new");
    struct stat st;
    ASSERT_EQ(stat(Path("r").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    vrn::ReplaceFile("relative", "here", 4);
    EXPECT_EQ(Get("relative"), "here");

    ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
    // A folder as the target gives 1016, and a missing folder on the way gives 1006. The folder
    // must still be there afterwards.
    FileException e = Thrown([&] { vrn::ReplaceFile(FileString(Path("folder").c_str()), "x", 1); });
    EXPECT_EQ(e.GetCode(), 1016);
    EXPECT_EQ(e.systemError, EISDIR);
    EXPECT_TRUE(FileString(Path("folder")).IsFolder());
    e = Thrown([&] { vrn::ReplaceFile(FileString(Path("missing/r").c_str()), "x", 1); });
    EXPECT_EQ(e.GetCode(), 1006);
    EXPECT_EQ(e.systemError, ENOENT);
    EXPECT_EQ(e.fileName, Path("missing/r"));
}

TEST_F(Files, FileDescriptorOwnsItsDescriptor)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    {
        vrn::FileDescriptor reader(fds[0]);
        // Moving hands the descriptor over and leaves the source closed, so that only one of the
        // two objects closes it.
        vrn::FileDescriptor moved(std::move(reader));
        EXPECT_FALSE(reader.IsOpen());
        EXPECT_EQ(moved.Get(), fds[0]);
        vrn::FileDescriptor writer(fds[1]);
        EXPECT_TRUE(writer.Close());
        EXPECT_FALSE(writer.IsOpen());
        // Closing again is a success without effect. A second real close could hit a number the
        // system has since given to another file.
        EXPECT_TRUE(writer.Close());
    }
    // Both ends were closed, each once.
    EXPECT_EQ(fcntl(fds[0], F_GETFD), -1);
    EXPECT_EQ(fcntl(fds[1], F_GETFD), -1);
    // Uses a duplicate, so closing it does not touch standard input.
    vrn::FileDescriptor kept(dup(0));
    // After the release the object no longer closes the descriptor, so the test has to do it.
    const int fd = kept.Release();
    EXPECT_NE(fcntl(fd, F_GETFD), -1);
    close(fd);
}

TEST_F(Files, Folders)
{
    File single(Path("one"));
    // Flags 0 make just the last folder. One that already exists is then an error, and a missing
    // parent fails with nothing created.
    single.MakeFolder(0);
    EXPECT_TRUE(FileString(Path("one")).IsFolder());
    FileException e = Thrown([&] { single.MakeFolder(0); });
    EXPECT_EQ(e.GetCode(), 1004);
    EXPECT_EQ(e.systemError, EEXIST);

    File deep(Path("a/b/c"));
    e = Thrown([&] { deep.MakeFolder(0); });
    EXPECT_EQ(e.GetCode(), 1004);
    EXPECT_EQ(e.systemError, ENOENT);
    EXPECT_EQ(e.fileName, Path("a/b/c"));
    EXPECT_FALSE(Exists("a"));

    // With 0x4000 the missing parents are made as well, and a chain that is already complete is
    // accepted.
    deep.MakeFolder(0x4000);
    EXPECT_TRUE(FileString(Path("a/b/c")).IsFolder());
    deep.MakeFolder(0x4000); // all there: nothing to do

    // Relative names and ".." are resolved before the chain is walked.
    File relative("x/../y/z");
    relative.MakeFolder(0x4000);
    EXPECT_TRUE(FileString(Path("y/z")).IsFolder());
    EXPECT_FALSE(Exists("x"));

    Put("a/file", "x");
    // A plain file stands where the chain needs a folder. The error reported is EEXIST, not the
    // ENOTDIR that opening such a path gives.
    e = Thrown([&] { File(Path("a/file/d")).MakeFolder(0x4000); });
    EXPECT_EQ(e.GetCode(), 1004);
    EXPECT_EQ(e.systemError, EEXIST);

    File().MakeFolder(0x4000); // an empty name creates nothing

    File viaCreate(Path("made/by/create"));
    // With these flags Create makes folders for the whole path, the last part included, and no
    // file.
    viaCreate.Create(0x4100);
    EXPECT_TRUE(FileString(Path("made/by/create")).IsFolder());
}

// What became of one relative folder chain made in a root of its own.
struct ChainOutcome {
    int code = 0;          // message number of the FileException, 0 for none
    long long error = 0;   // its system error number
    bool madeHere = false; // the chain stands below the working folder
    bool madeAtRoot = false;
};

// MakeFolder (0x4000) of a relative name where the working folder cannot be
// read (removed; a path longer than PATH_MAX) or a "~" that stays: the chain
// is made from the working folder, or the call fails with 1004, never from
// the root. The child works in a root of its own (the scratch folder), so a
// chain that goes astray lands there, and its working folder and HOME are
// its own.
TEST_F(Files, RelativeChainNeverStartsAtTheRoot)
{
    enum Case {
        Removed,
        TooLong,
        Tilde,
        Cases
    };
    const std::string root = Path("root");
    ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
    testcommon::ForkedChild child([&](testcommon::ForkedChild &self) -> int {
        const bool own = chroot(root.c_str()) == 0 && chdir("/") == 0;
        self.Tell(own);
        // The child ends without exit handlers, which may look for files
        // outside its root.
        if (!own)
            _exit(0);
        const auto attempt = [&](const char *name, const char *made) {
            ChainOutcome outcome;
            try {
                File(FileString(name)).MakeFolder(0x4000);
            } catch (const FileException &e) {
                outcome.code = static_cast<int>(e.GetCode());
                outcome.error = e.systemError;
            }
            outcome.madeHere = FileString(made).IsFolder();
            outcome.madeAtRoot = FileString("/a").IsFolder() || FileString("/~").IsFolder();
            rmdir(made);
            rmdir("a");
            self.Tell(outcome);
        };
        for (int c = 0; c < Cases; ++c) {
            if (chdir("/") != 0)
                _exit(1);
            int levels = 0;
            char cwd[PATH_MAX];
            if (c == Removed) {
                mkdir("/gone", 0700);
                if (chdir("/gone") != 0 || rmdir("/gone") != 0)
                    _exit(1);
            } else if (c == TooLong) {
                const std::string level(200, 'd');
                for (; static_cast<std::size_t>(levels) * (level.size() + 1) <= PATH_MAX; ++levels)
                    if (mkdir(level.c_str(), 0700) != 0 || chdir(level.c_str()) != 0)
                        _exit(1);
            } else {
                unsetenv("HOME");
                if (mkdir("/w", 0700) != 0 || chdir("/w") != 0)
                    _exit(1);
            }
            if (c != Tilde && getcwd(cwd, sizeof cwd) != nullptr)
                _exit(2); // the working folder can be read: no case
            attempt(c == Tilde ? "~/t" : "a/sub", c == Tilde ? "~/t" : "a/sub");
            rmdir("~");
            while (levels-- > 0)
                if (chdir("..") != 0 || rmdir(std::string(200, 'd').c_str()) != 0)
                    _exit(1);
            rmdir("/w");
            rmdir("/~/t");
            rmdir("/~");
            rmdir("/a/sub");
            rmdir("/a");
        }
        _exit(0);
    });
    ASSERT_TRUE(child.started());
    bool own = false;
    ASSERT_TRUE(child.Hear(own));
    if (!own) {
        child.Wait();
        GTEST_SKIP() << "no root of its own for the child";
    }
    ChainOutcome outcomes[Cases];
    for (ChainOutcome &outcome : outcomes)
        ASSERT_TRUE(child.Hear(outcome));
    EXPECT_EQ(child.Wait(), 0);

    // A removed working folder cannot hold the chain.
    EXPECT_EQ(outcomes[Removed].code, 1004);
    EXPECT_EQ(outcomes[Removed].error, ENOENT);
    EXPECT_FALSE(outcomes[Removed].madeAtRoot);
    // A deep one can, though its path cannot be read.
    EXPECT_EQ(outcomes[TooLong].code, 0);
    EXPECT_TRUE(outcomes[TooLong].madeHere);
    EXPECT_FALSE(outcomes[TooLong].madeAtRoot);
    // Without HOME, "~" is a folder of the working folder, as for mkdir.
    EXPECT_EQ(outcomes[Tilde].code, 0);
    EXPECT_TRUE(outcomes[Tilde].madeHere);
    EXPECT_FALSE(outcomes[Tilde].madeAtRoot);
    // Nothing was left in the child's root.
    EXPECT_EQ(rmdir(root.c_str()), 0) << std::strerror(errno);
}

// The size and position queries run between the writes of other threads. A query that moved the
// shared position in the middle of a write would cost bytes, and the total of 4 * 500 * 64 =
// 128000 would be missed.
TEST_F(Files, OneStreamSharedByThreads)
{
    vrn::FileImplStream stream;
    stream.Open(Path("shared").c_str(), 0x0208);
    const std::string record(64, 'r');
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                stream.Write(record.data(), record.size());
                stream.GetSize();
                stream.Tell();
            }
        });
    // The threads use stream and record by reference, so they must end before the size is checked
    // and before those objects go away.
    for (std::thread &w : writers)
        w.join();
    EXPECT_EQ(stream.GetSize64(), 4u * 500u * record.size());
    // Empties the buffer and closes the stream, which has to happen before the file is read back.
    // All records are alike, so the order of the threads does not matter.
    stream.Finish();
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_EQ(Get("shared"), std::string(4 * 500 * record.size(), 'r'));
}

} // namespace
