// Named files on a standard file stream.
#include "vrn/file.h"
#include "vrn/date_time.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <utime.h>

namespace vrn {

namespace {

constexpr unsigned ReadBits = FileFlagRead | FileFlagReadAlso;
constexpr unsigned WriteBits = FileFlagWrite | FileFlagCreate;
constexpr std::size_t WipeBufferSize = 61440;

int64_t MessageForErrno(int error, long number)
{
    switch (error) {
    case ENOENT:
        return 1001;
    case ENOTDIR:
        return 1002;
    case ENFILE:
    case EMFILE:
        return 1012;
    case EPERM:
        return 1013;
    case ENOMEM:
        return 1014;
    case EEXIST:
        return 1029;
    default:
        return number;
    }
}

// A copy of e that names the caller's file.
FileException Renamed(const FileException &e, const FileString &name)
{
    FileException copy(e);
    copy.fileName = name;
    return copy;
}

// The descriptor under a standard file buffer: the stream's data is synced
// through the file it wrote, not through one opened again by name.
struct BufferDescriptor : std::filebuf {
    static int Of(std::filebuf &buffer) { return (buffer.*(&BufferDescriptor::_M_file)).fd(); }
};

} // namespace

// ---- FileDescriptor ----

void FileDescriptor::Reset(int descriptor)
{
    if (fd >= 0)
        ::close(fd);
    fd = descriptor;
}

bool FileDescriptor::Close()
{
    const int held = Release();
    return held < 0 || ::close(held) == 0;
}

// ---- FileImpl ----

FileImpl::FileImpl() = default;
FileImpl::~FileImpl() = default;
void FileImpl::Finish()
{
}

// ---- FileImplStream ----

FileImplStream::FileImplStream() = default;
FileImplStream::~FileImplStream() = default;

void FileImplStream::Open(const char *given, unsigned flags)
{
    OpenWith(given, flags, false);
}

void FileImplStream::OpenWith(const char *given, unsigned flags, bool keepContents)
{
    openFlags = flags;
    if (flags & ReadBits)
        readable = true;
    if (flags & WriteBits)
        writable = true;
    path = given;
    path.Normalize();

    std::ios::openmode mode = std::ios::binary;
    if (flags & ReadBits)
        mode |= std::ios::in;
    if (flags & FileFlagTruncate) {
        // With append as well the buffer refuses the mode and the open fails.
        mode |= std::ios::out | std::ios::trunc;
        if (flags & FileFlagAppend)
            mode |= std::ios::app;
    } else if (flags & FileFlagAppend) {
        // Append creates a missing file by itself, create-when-missing or not.
        mode |= std::ios::out | std::ios::app;
    } else if (flags & WriteBits) {
        mode |= std::ios::out;
        if ((flags & FileFlagCreate) && !path.IsFile())
            mode |= std::ios::trunc;
        else if (keepContents)
            mode |= std::ios::in; // output alone would empty the file
    }

    bool opened;
    {
        AutoLock lock(section);
        errno = 0; // a mode the buffer refuses sets no errno
        opened = rdbuf()->open(path.c_str(), mode) != nullptr;
        if (opened)
            clear();
        else
            setstate(std::ios::failbit);
        opened = good();
    }
    if (!opened)
        ThrowErrno(1003);
}

std::size_t FileImplStream::Read(void *buffer, std::size_t size)
{
    if (size == 0)
        return 0;
    AutoLock lock(section);
    errno = 0;
    read(static_cast<char *>(buffer), static_cast<std::streamsize>(size));
    std::streamsize got = gcount();
    if (got > 0) {
        clear();
        return static_cast<std::size_t>(got);
    }
    if (eof()) {
        // The end of file must not stick: a later seek, size query or
        // write would fail silently.
        clear();
        return 0;
    }
    ThrowErrno(1009);
    return 0;
}

void FileImplStream::Write(const void *data, std::size_t size)
{
    {
        AutoLock lock(section);
        errno = 0;
        if (!rdbuf()->is_open())
            ThrowErrno(1010);
        write(static_cast<const char *>(data), static_cast<std::streamsize>(size));
        if (!good())
            ThrowErrno(1010);
    }
    if (openFlags & FileFlagWriteThrough)
        Flush();
}

void FileImplStream::CreateFile(const char *given, unsigned flags)
{
    Open(given, flags | 0x207);
}

std::int64_t FileImplStream::TellLocked()
{
    if (readable)
        return static_cast<std::int64_t>(tellg());
    if (writable)
        return static_cast<std::int64_t>(tellp());
    return 0;
}

std::uint64_t FileImplStream::SizeLocked()
{
    std::streampos end = -1;
    if (readable) {
        std::streampos here = tellg();
        seekg(0, std::ios::end);
        end = tellg();
        seekg(here);
    } else if (writable) {
        std::streampos here = tellp();
        seekp(0, std::ios::end);
        end = tellp();
        seekp(here);
    } else {
        return 0;
    }
    return end < 0 ? 0 : static_cast<std::uint64_t>(end);
}

unsigned long FileImplStream::GetSize()
{
    AutoLock lock(section);
    return static_cast<unsigned long>(SizeLocked());
}

std::uint64_t FileImplStream::GetSize64()
{
    AutoLock lock(section);
    return SizeLocked();
}

std::int64_t FileImplStream::Tell()
{
    AutoLock lock(section);
    return TellLocked();
}

bool FileImplStream::IsOpen()
{
    AutoLock lock(section);
    return rdbuf()->is_open();
}

void FileImplStream::Seek(std::int64_t position)
{
    AutoLock lock(section);
    if (readable)
        seekg(static_cast<std::streamoff>(position), std::ios::beg);
    if (writable)
        seekp(static_cast<std::streamoff>(position), std::ios::beg);
}

void FileImplStream::SeekToEnd()
{
    AutoLock lock(section);
    if (readable)
        seekg(0, std::ios::end);
    if (writable)
        seekp(0, std::ios::end);
}

void FileImplStream::Flush()
{
    AutoLock lock(section);
    errno = 0;
    if (rdbuf()->pubsync() == -1) {
        // Data that never reached the file must not pass for written.
        setstate(std::ios::badbit);
        ThrowErrno(1010);
    }
    // Through the stream's own descriptor; a device that cannot be synced
    // (EINVAL, EROFS) has nothing to sync.
    const int fd = BufferDescriptor::Of(*rdbuf());
    if (fd >= 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        setstate(std::ios::badbit);
        ThrowErrno(1010);
    }
}

void FileImplStream::Truncate()
{
    unsigned flags = openFlags;
    std::int64_t position = Tell();
    int failure = 0;
    {
        AutoLock lock(section);
        bool wasOpen = rdbuf()->is_open();
        errno = 0;
        if (rdbuf()->close() == nullptr) {
            setstate(std::ios::failbit);
            if (wasOpen)
                failure = errno != 0 ? errno : EIO; // pending data was lost
        }
        // A cut that failed (a device cannot be cut) is reported once the
        // file is open again.
        if (::truncate(path.c_str(), static_cast<off_t>(position)) != 0 && failure == 0)
            failure = errno != 0 ? errno : EIO;
    }
    FileString same(path);
    OpenWith(same.c_str(), flags & ~static_cast<unsigned>(FileFlagCreate | FileFlagTruncate), true);
    SeekToEnd();
    if (failure != 0) {
        errno = failure;
        ThrowErrno(1010);
    }
}

void FileImplStream::GetTime(
    std::uint32_t &changed, std::uint32_t &accessed, std::uint32_t &modified)
{
    struct stat st;
    errno = 0;
    if (stat(path.c_str(), &st) != 0)
        ThrowErrno(1009);
    time_t c = st.st_ctim.tv_sec;
    time_t a = st.st_atim.tv_sec;
    time_t m = st.st_mtim.tv_sec;
    TimeToTime32(&changed, &c);
    TimeToTime32(&accessed, &a);
    TimeToTime32(&modified, &m);
}

void FileImplStream::SetTime(
    const std::uint32_t &, const std::uint32_t &accessed, const std::uint32_t &modified)
{
    struct utimbuf times;
    Time32ToTime(&accessed, &times.actime);
    Time32ToTime(&modified, &times.modtime);
    errno = 0;
    if (utime(path.c_str(), &times) != 0)
        ThrowErrno(1010);
}

void FileImplStream::ThrowErrno(long number)
{
    int error = errno;
    FileException e(MessageForErrno(error, number));
    // Never opened: the text shows "<none>".
    if (!path.empty())
        e.fileName = path.GetDisplayText(512, 1);
    e.systemError = error;
    throw e;
}

void FileImplStream::Finish()
{
    bool failed;
    {
        AutoLock lock(section);
        if (!rdbuf()->is_open())
            return;
        errno = 0;
        failed = rdbuf()->close() == nullptr;
        if (failed) {
            setstate(std::ios::failbit);
            if (errno == 0)
                errno = EIO;
        }
    }
    if (failed)
        ThrowErrno(1010);
}

// ---- File ----

File::File() = default;
File::File(const StringBase<char> &name_) : name(name_)
{
}
File::~File() = default;

void File::Fail(int64_t number, const FileString &fileName, int64_t systemError) const
{
    FileException e(number);
    e.fileName = fileName;
    e.systemError = systemError;
    throw e;
}

FileImpl &File::Require(int64_t number) const
{
    if (!impl)
        Fail(number, name);
    return *impl;
}

void File::Open(unsigned flags)
{
    impl.reset();
    impl.reset(new FileImplStream);
    if ((flags & FileFlagMustExist) && !name.IsFile())
        Fail(1001, name);
    if ((flags & FileFlagMustNotExist) && name.IsFile())
        Fail(1029, name);
    if (name.empty())
        Fail(1003, FileString());
    try {
        impl->Open(name.c_str(), flags);
    } catch (const Exception &) {
        throw;
    } catch (const std::exception &) {
        Fail(1003, name);
    }
}

void File::Create(unsigned flags)
{
    if ((flags & FileFlagMustNotExist) && name.IsFile())
        Fail(1029, name);
    impl.reset();
    impl.reset(new FileImplStream);
    if (flags & FileFlagFolder) {
        MakeFolder(flags);
        return;
    }
    // An empty name would open the working folder.
    if (name.empty())
        Fail(1003, FileString());
    try {
        impl->CreateFile(name.c_str(), flags);
    } catch (const Exception &) {
        throw;
    } catch (const std::exception &) {
        Fail(1003, name);
    }
}

void File::MakeFolder(unsigned flags)
{
    if (!(flags & FileFlagFolderChain)) {
        if (mkdir(name.c_str(), 0777) != 0) {
            int error = errno;
            Fail(1004, name, error);
        }
        return;
    }
    if (name.empty())
        return;
    // A working folder that cannot be read leaves the name relative: its
    // levels are then made from the working folder, never from the root.
    std::vector<StringBase<char>> parts;
    bool absolute = false;
    name.Split(parts, &absolute);
    FileString running;
    if (absolute)
        running = PathSeparator();
    for (const StringBase<char> &part : parts) {
        running.Append(FileString(part));
        if (running.IsFolder())
            continue;
        File level(running);
        try {
            level.MakeFolder(flags & ~FileFlagFolderChain);
        } catch (const FileException &e) {
            // Someone else made it in between: the chain is as wanted.
            if (e.systemError != EEXIST || !running.IsFolder())
                throw;
        }
    }
}

std::size_t File::Read(void *buffer, std::size_t size, bool mustReadAll)
{
    FileImpl &stream = Require(1009);
    std::size_t got;
    try {
        got = stream.Read(buffer, size);
    } catch (const FileException &e) {
        throw Renamed(e, name);
    }
    if (got < size && mustReadAll)
        Fail(1009, name);
    return got;
}

void File::Write(const void *data, std::size_t size)
{
    FileImpl &stream = Require(1010);
    try {
        stream.Write(data, size);
    } catch (const FileException &e) {
        throw Renamed(e, name);
    }
}

unsigned long File::GetSize()
{
    return Require(1009).GetSize();
}

void File::Flush()
{
    FileImpl &stream = Require(1010);
    try {
        stream.Flush();
    } catch (const FileException &e) {
        throw Renamed(e, name);
    }
}

void File::Rewind()
{
    Require(1009).Seek(0);
}

void File::SeekToEnd()
{
    Require(1009).SeekToEnd();
}

void File::FinishImpl()
{
    std::unique_ptr<FileImpl> gone(std::move(impl));
    try {
        gone->Finish();
    } catch (const FileException &e) {
        throw Renamed(e, name);
    }
}

void File::Close()
{
    if (impl && impl->IsOpen())
        FinishImpl();
}

void File::Discard()
{
    if (impl)
        FinishImpl();
}

void File::SetName(const char *text)
{
    name = text; // null gives the empty name
}

const FileString &File::GetName() const
{
    if (name.empty())
        Fail(1016, FileString());
    return name;
}

bool File::Wipe()
{
    try {
        Open(FileFlagRead | FileFlagWrite);
    } catch (const FileException &e) {
        if (e.systemError == ENOENT)
            return false;
        throw;
    }
    unsigned long left = impl->GetSize();
    if (left > 0) {
        std::vector<char> zeros(std::min<unsigned long>(left, WipeBufferSize), 0);
        while (left > 0) {
            std::size_t piece = std::min<unsigned long>(zeros.size(), left);
            Write(zeros.data(), piece);
            left -= piece;
        }
        // The zeros must reach the disk before the blocks are given back.
        Flush();
    }
    Rewind();
    impl->Truncate();
    impl.reset();
    return true;
}

} // namespace vrn
