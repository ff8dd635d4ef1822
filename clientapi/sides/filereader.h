// Whole-file reading for every file libze reads (the runtime profile, the
// world file). A file is opened without blocking and must be a regular file:
// a FIFO or a device named in their place neither hangs the process nor,
// through the locks, every other process of the machine.
#ifndef ZE_FILEREADER_H
#define ZE_FILEREADER_H

#include <cstddef>
#include <string>
#include <sys/stat.h>

namespace ze {

// An owned file descriptor: closed when the owner ends or takes another.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

enum class FileRead {
    Done,       // `text` holds the file
    Missing,    // no such file (or a folder on the way is none)
    NotRegular, // not a regular file: nothing read
    TooLarge,   // larger than the limit: nothing kept
    Failed      // open or read failed: `error` holds errno
};

// Reads the file at `path` into `text` (at most `limit` bytes). `st`, when
// given, receives what fstat said of the descriptor the text was read from.
FileRead ReadWholeFile(
    const char *path, std::size_t limit, std::string &text, struct stat *st, int &error);

} // namespace ze

#endif
