// vrn: named files on a standard file stream; every failure is a FileException.
#ifndef VRN_FILE_H
#define VRN_FILE_H

#include "vrn/core.h"
#include "vrn/exception.h"
#include "vrn/filestring.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>

#include <sys/stat.h>

namespace vrn {

// Bits of the open flag word taken by File::Open, File::Create and FileImpl::Open.
constexpr unsigned FileFlagRead = 0x0001;
constexpr unsigned FileFlagWrite = 0x0002;
constexpr unsigned FileFlagTruncate = 0x0004;     // output, emptied or created
constexpr unsigned FileFlagAppend = 0x0008;       // every write at the end
constexpr unsigned FileFlagFolder = 0x0100;       // File::Create makes a folder
constexpr unsigned FileFlagCreate = 0x0200;       // a write bit; creates a missing file
constexpr unsigned FileFlagReadAlso = 0x0400;     // same as FileFlagRead
constexpr unsigned FileFlagMustNotExist = 0x1000; // 1029 when the file exists
constexpr unsigned FileFlagMustExist = 0x2000;    // File::Open: 1001 when it is missing
constexpr unsigned FileFlagFolderChain = 0x4000;  // File::MakeFolder: every missing level
constexpr unsigned FileFlagWriteThrough = 0x8000; // flush after every write

// An owned POSIX descriptor, closed when it goes; -1 while it holds none.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : fd(descriptor) {}
    ~FileDescriptor() { Reset(); }
    FileDescriptor(FileDescriptor &&other) noexcept : fd(other.Release()) {}
    FileDescriptor &operator=(FileDescriptor &&other) noexcept
    {
        Reset(other.Release());
        return *this;
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int Get() const { return fd; }
    bool IsOpen() const { return fd >= 0; }
    // Gives the descriptor up without closing it.
    int Release()
    {
        const int held = fd;
        fd = -1;
        return held;
    }
    // Closes the one held (its result ignored) and holds descriptor instead.
    void Reset(int descriptor = -1);
    // Closes the one held; false with errno set when the close failed.
    bool Close();

private:
    int fd = -1;
};

// Saves size bytes of data as the whole of the file target, so that a reader
// of this library sees either the old or the new complete file, also after a
// kill, a full disk or a failed sync. Links are followed to the file they end
// in (which need not exist yet); the links stay. Only a file that the saver
// could open for writing is saved.
//
// As a rule the bytes go into a new file beside it, named "." + the file's
// name + ".~vrnsave~" + 12 letters and digits, locked while its saver lives;
// it gets the old file's owner, group, rights and extended attributes (the
// ACL among them), is synced and renamed over the old one. Such files whose
// lock can be taken (their saver was killed) are removed first. A new file
// gets the rights of a file created as usual.
//
// Where such a new file would not be the old one (more than one name, a mount
// point, an owner, group or attribute that may not be given, a folder that may
// not be written, a name too long), the old file is written in place under a
// write lock, after a journal of its old and its new bytes has reached the
// disk in the saver's state folder ($XDG_STATE_HOME, by default ~/.local/state,
// else $XDG_RUNTIME_DIR; "vrn" below it). A failure puts the old bytes back;
// a read of the file through PrepareToRead finishes what a killed save left.
//
// Failures throw FileException naming target and leave the file as it was:
// 1006 the file may not be written, no new file or journal can be made, or a
// link cannot be followed (a loop); 1010 writing or syncing failed; 1007 the
// rename failed; 1016 target is no regular file; 1022 another save or read
// holds the file too long; 1003 and 1009 it cannot be opened or read for an
// in-place save.
void ReplaceFile(const FileString &target, const void *data, std::size_t size);

// Before the regular file fd (opened by path for reading, status st) is read
// whole: waits while an in-place save of it runs, and finishes one of this
// user's that was interrupted (the file then holds the old or the new text);
// then fd holds a read lock until it is closed, so that no in-place save
// changes the file meanwhile, and st is its status again. (Open file
// description locks: a read lock needs the right to read, a write lock the
// right to write, so that one who may only read holds up no reader.) False with errno
// when it cannot: EWOULDBLOCK when a save holds the file too long.
bool PrepareToRead(const char *path, int fd, struct stat &st);

// What a file implementation offers. path is the normalised path it opened.
class FileImpl {
public:
    FileImpl();
    virtual ~FileImpl();

    virtual void Open(const char *path, unsigned flags) = 0;
    virtual std::size_t Read(void *buffer, std::size_t size) = 0;
    virtual void Write(const void *data, std::size_t size) = 0;
    // Open with flags | 0x207: created or emptied, read and write.
    virtual void CreateFile(const char *path, unsigned flags) = 0;
    // 0 when the size cannot be determined.
    virtual unsigned long GetSize() = 0;
    virtual std::uint64_t GetSize64() = 0;
    virtual std::int64_t Tell() = 0;
    virtual bool IsOpen() = 0;
    virtual void Seek(std::int64_t position) = 0;
    virtual void SeekToEnd() = 0;
    // Writes what is buffered and syncs it to the disk; failures throw 1010.
    virtual void Flush() = 0;
    // Cuts the file at the current position and reopens it there; a cut that
    // failed throws 1010 (reopened all the same).
    virtual void Truncate() = 0;
    // Status-change, access and modification times as 32-bit times.
    virtual void GetTime(
        std::uint32_t &changed, std::uint32_t &accessed, std::uint32_t &modified) = 0;
    // Sets access and modification times; changed is not used.
    virtual void SetTime(const std::uint32_t &changed, const std::uint32_t &accessed,
        const std::uint32_t &modified) = 0;
    [[noreturn]] virtual void ThrowErrno(long number) = 0;
    // Closes the stream and reports a failed final write (1010); nothing
    // when it is closed already.
    virtual void Finish();

    FileString path;

private:
    FileImpl(const FileImpl &) = delete;
    FileImpl &operator=(const FileImpl &) = delete;
};

// The implementation on a standard file stream; each operation holds section.
class FileImplStream : public FileImpl, public std::fstream {
public:
    FileImplStream();
    ~FileImplStream() override;

    void Open(const char *path, unsigned flags) override;
    std::size_t Read(void *buffer, std::size_t size) override;
    void Write(const void *data, std::size_t size) override;
    void CreateFile(const char *path, unsigned flags) override;
    unsigned long GetSize() override;
    std::uint64_t GetSize64() override;
    std::int64_t Tell() override;
    bool IsOpen() override;
    void Seek(std::int64_t position) override;
    void SeekToEnd() override;
    void Flush() override;
    void Truncate() override;
    void GetTime(std::uint32_t &changed, std::uint32_t &accessed, std::uint32_t &modified) override;
    void SetTime(const std::uint32_t &changed, const std::uint32_t &accessed,
        const std::uint32_t &modified) override;
    [[noreturn]] void ThrowErrno(long number) override;
    void Finish() override;

    CriticalSection section;
    bool readable = false; // only ever set
    bool writable = false; // only ever set
    std::uint32_t openFlags = 0;

private:
    // keepContents: a reopen never empties the file it cuts.
    void OpenWith(const char *path, unsigned flags, bool keepContents);
    std::int64_t TellLocked();
    std::uint64_t SizeLocked();
};

// A named file. Closed (no implementation) until Open or Create succeeds.
// One object is used by one thread at a time.
class File {
public:
    File();
    explicit File(const StringBase<char> &name);
    virtual ~File();

    // Closes an open stream; a failed final write throws 1010 (closed anyway).
    virtual void Close();
    virtual void Write(const void *data, std::size_t size);
    virtual void Rewind();
    virtual void SeekToEnd();
    // A null text gives an empty name.
    virtual void SetName(const char *text);
    // Throws 1016 when the name is empty.
    virtual const FileString &GetName() const;
    // Overwrites the file with zeros and empties it; false when it is missing.
    // A cut that fails (a device, a failing disk) throws 1010.
    virtual bool Wipe();

    void Open(unsigned flags);
    void Create(unsigned flags);
    void MakeFolder(unsigned flags);
    std::size_t Read(void *buffer, std::size_t size, bool mustReadAll);
    unsigned long GetSize();
    void Flush();
    // Deletes the implementation, open or not; a failed final write throws 1010.
    void Discard();

    // The implementation, null while closed.
    FileImpl *GetImpl() const { return impl.get(); }

protected:
    FileString name;
    std::unique_ptr<FileImpl> impl;

private:
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    // The implementation, or a FileException number naming the file.
    FileImpl &Require(int64_t number) const;
    [[noreturn]] void Fail(
        int64_t number, const FileString &fileName, int64_t systemError = 0) const;
    void FinishImpl();
};

} // namespace vrn

#endif
