// Whole-file reading through one descriptor, so that what fstat says and the
// text belong together.
#include "filereader.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace ze {

void UniqueFd::reset(int fd)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

FileRead ReadWholeFile(
    const char *path, std::size_t limit, std::string &text, struct stat *st, int &error)
{
    text.clear();
    error = 0;
    if (!path)
        return FileRead::Missing;
    // O_NONBLOCK: opening a FIFO without a writer would wait for one.
    UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
        error = errno;
        return (error == ENOENT || error == ENOTDIR) ? FileRead::Missing : FileRead::Failed;
    }
    struct stat own;
    struct stat &s = st ? *st : own;
    if (::fstat(fd.get(), &s) != 0) {
        error = errno;
        return FileRead::Failed;
    }
    if (!S_ISREG(s.st_mode))
        return FileRead::NotRegular;
    if (static_cast<unsigned long long>(s.st_size) > limit)
        return FileRead::TooLarge;
    text.reserve(static_cast<std::size_t>(s.st_size));
    char buf[65536];
    while (true) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            text.clear();
            return FileRead::Failed;
        }
        if (n == 0)
            return FileRead::Done;
        text.append(buf, static_cast<std::size_t>(n));
        if (text.size() > limit) { // it grew while being read
            text.clear();
            return FileRead::TooLarge;
        }
    }
}

} // namespace ze
