// Saving a file whole. A new file renamed over the old one where that keeps
// the file what it was; otherwise the old file is written in place, under a
// journal in the saver's own state folder that a later read finishes.
#include "vrn/file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace vrn {

namespace {

// How long a save or a read waits for another one's lock on the file.
constexpr auto LockWait = std::chrono::seconds(10);
// At most this many links are followed to a file (the system's own limit).
constexpr int MaxLinks = 40;

[[noreturn]] void Throw(int64_t number, const FileString &file, int error)
{
    FileException e(number);
    e.fileName = file;
    e.systemError = error;
    throw e;
}

// Writes all of data: at the offset at, or where the file stands when at is -1.
bool WriteAll(int fd, const char *data, std::size_t size, off_t at = -1)
{
    while (size > 0) {
        const ssize_t n = at < 0 ? ::write(fd, data, size) : ::pwrite(fd, data, size, at);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        if (at >= 0)
            at += n;
    }
    return true;
}

// The whole of the file behind fd, from its start.
bool ReadAll(int fd, std::string &out)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = ::pread(fd, &out[got], out.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break; // cut meanwhile
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return true;
}

// Sets a lock of kind (F_RDLCK, F_WRLCK or F_UNLCK) on the whole file fd,
// held by this open file until it is closed: a read lock needs a descriptor
// that reads, a write lock one that writes, so that someone who may only
// read the file cannot keep others from reading it. False with errno
// EWOULDBLOCK when another open file holds a lock in the way; where the
// file system has no such locks, nothing is held and true comes.
bool TryLock(int fd, short kind)
{
    struct flock lock {};
    lock.l_type = kind;
    lock.l_whence = SEEK_SET;
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EACCES)
            return true;
        errno = EWOULDBLOCK;
        return false;
    }
}

// TryLock, waiting a while for another holder.
bool Lock(int fd, short kind)
{
    const auto end = std::chrono::steady_clock::now() + LockWait;
    auto pause = std::chrono::milliseconds(1);
    while (!TryLock(fd, kind)) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    return true;
}

void SyncFolder(const std::string &folder)
{
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.IsOpen())
        ::fsync(dir.Get());
}

std::string FolderOf(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ---- the file a save reaches ----

// Follows target's links (chains, relative ones) to the file they end in,
// whether or not it exists: dest becomes its path and st its status; false
// when it does not exist. A loop, or a folder on the way that cannot be
// looked into, throws 1006 naming target.
bool FinalTarget(const FileString &target, std::string &dest, struct stat &st)
{
    dest = target;
    for (int links = 0;; ++links) {
        if (::lstat(dest.c_str(), &st) != 0) {
            if (errno == ENOENT)
                return false;
            Throw(1006, target, errno);
        }
        if (!S_ISLNK(st.st_mode))
            return true;
        if (links == MaxLinks)
            Throw(1006, target, ELOOP);
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(dest.c_str(), &link[0], link.size());
        if (n <= 0 || n == PATH_MAX)
            Throw(1006, target, n < 0 ? errno : (n == 0 ? ENOENT : ENAMETOOLONG));
        link.resize(static_cast<std::size_t>(n));
        dest = link[0] == '/' ? link : FolderOf(dest) + "/" + link;
    }
}

// ---- temporary files ----

// Between the file's name and a unique end: no name a user gives a file.
const char TemporaryMark[] = ".~vrnsave~";
constexpr std::size_t UniqueLength = 12;
const char UniqueDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string UniqueEnd()
{
    unsigned char bytes[UniqueLength];
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // Unique enough with the clock: O_EXCL settles the rest.
        static std::atomic<unsigned> counter {0};
        uint64_t seed =
            static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            (static_cast<uint64_t>(::getpid()) << 32) ^ ++counter;
        for (unsigned char &b : bytes) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            b = static_cast<unsigned char>(seed >> 56);
        }
    }
    std::string end;
    for (unsigned char b : bytes)
        end += UniqueDigits[b % (sizeof UniqueDigits - 1)];
    return end;
}

bool IsTemporaryOf(const char *entry, const std::string &name)
{
    const std::string start = "." + name + TemporaryMark;
    if (std::strncmp(entry, start.c_str(), start.size()) != 0)
        return false;
    const char *end = entry + start.size();
    return std::strlen(end) == UniqueLength && std::strspn(end, UniqueDigits) == UniqueLength;
}

// Removes this library's temporary files for name in folder that their saver
// left (killed during a save). A live saver holds a lock on its temporary:
// only one whose lock can be taken goes.
void RemoveAbandonedTemporaries(const std::string &folder, const std::string &name)
{
    DIR *dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    const int at = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        if (!IsTemporaryOf(entry->d_name, name))
            continue;
        FileDescriptor fd(
            ::openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat held, named;
        if (!fd.IsOpen() || ::fstat(fd.Get(), &held) != 0 || !S_ISREG(held.st_mode) ||
            ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // Still the file that was locked, not one made under the name since.
        if (::fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            ::unlinkat(at, entry->d_name, 0);
    }
    ::closedir(dir);
}

// A new file beside the one named name in folder, locked for as long as it
// is open, st its status; -1 with errno when none can be made.
int MakeTemporary(const std::string &folder, const std::string &name, mode_t mode,
    std::string &path, struct stat &st)
{
    for (int tries = 0; tries < 100; ++tries) {
        path = folder + "/." + name + TemporaryMark + UniqueEnd();
        const int fd = ::open(
            path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        // Another save's clean-up may have taken it before the lock: then it
        // goes, and another name is tried.
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
        if (locked && ::fstat(fd, &st) == 0 && st.st_nlink > 0)
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

// ---- owner, rights and extended attributes ----

// The names of the extended attributes of path (or of fd when path is
// null), NUL after each; false with errno when they cannot be listed.
bool ListAttributes(const char *path, int fd, std::string &names)
{
    for (;;) {
        ssize_t n = path ? ::listxattr(path, nullptr, 0) : ::flistxattr(fd, nullptr, 0);
        if (n < 0) {
            names.clear();
            return errno == ENOTSUP; // a file system without any
        }
        names.resize(static_cast<std::size_t>(n));
        if (n == 0)
            return true;
        n = path ? ::listxattr(path, &names[0], names.size())
                 : ::flistxattr(fd, &names[0], names.size());
        if (n >= 0) {
            names.resize(static_cast<std::size_t>(n));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
}

bool Listed(const std::string &names, const char *name)
{
    for (std::size_t at = 0; at < names.size(); at += std::strlen(&names[at]) + 1)
        if (std::strcmp(&names[at], name) == 0)
            return true;
    return false;
}

// Gives the new file fd the extended attributes of the file at path (its
// ACL among them), and only those; false where one cannot be set or taken.
bool CopyAttributes(int fd, const std::string &path)
{
    std::string from, own;
    if (!ListAttributes(path.c_str(), -1, from) || !ListAttributes(nullptr, fd, own))
        return false;
    // What the new file got by itself (a folder's default ACL, say).
    for (std::size_t at = 0; at < own.size(); at += std::strlen(&own[at]) + 1)
        if (!Listed(from, &own[at]) && ::fremovexattr(fd, &own[at]) != 0)
            return false;
    std::string value;
    for (std::size_t at = 0; at < from.size(); at += std::strlen(&from[at]) + 1) {
        const char *name = &from[at];
        ssize_t n = ::getxattr(path.c_str(), name, nullptr, 0);
        if (n < 0)
            return false;
        value.resize(static_cast<std::size_t>(n));
        n = ::getxattr(path.c_str(), name, &value[0], value.size());
        if (n < 0 || ::fsetxattr(fd, name, value.data(), static_cast<std::size_t>(n), 0) != 0)
            return false;
    }
    return true;
}

// Gives the new file fd (status now) the owner, group, rights and extended
// attributes of the old file at path (status old); false where the system
// does not allow one of them.
bool CopyIdentity(int fd, const struct stat &now, const std::string &path, const struct stat &old)
{
    // A member of the group may give it; only root another owner.
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        ::fchown(fd, now.st_uid != old.st_uid ? old.st_uid : static_cast<uid_t>(-1),
            now.st_gid != old.st_gid ? old.st_gid : static_cast<gid_t>(-1)) != 0)
        return false;
    // After the owner: a change of owner clears the set-id bits.
    if (::fchmod(fd, old.st_mode & 07777) != 0)
        return false;
    return CopyAttributes(fd, path);
}

// ---- journals of in-place saves ----

// A journal: this head, the file's path, its old bytes, then its new bytes.
struct JournalHead {
    char magic[8];
    uint64_t device, inode, pathSize, oldSize, newSize, checksum;
};
const char JournalMagic[8] = {'v', 'r', 'n', 's', 'a', 'v', 'e', '1'};

uint64_t Checksum(uint64_t sum, const void *data, std::size_t size)
{
    const unsigned char *p = static_cast<const unsigned char *>(data);
    for (std::size_t i = 0; i < size; ++i)
        sum = (sum ^ p[i]) * 1099511628211ULL;
    return sum;
}

uint64_t JournalChecksum(JournalHead head, const char *rest, std::size_t size)
{
    head.checksum = 0;
    return Checksum(Checksum(14695981039346656037ULL, &head, sizeof head), rest, size);
}

// Appends the hexadecimal digits of value at end; the new end.
char *AppendHex(char *end, unsigned long long value)
{
    char digits[16];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value & 15];
        value >>= 4;
    } while (value != 0);
    while (n > 0)
        *end++ = digits[--n];
    return end;
}

// The name of this user's journal of the file with st (one at a time):
// device and inode in hexadecimal. Reads look for it, without allocating.
void JournalName(const struct stat &st, char (&name)[48])
{
    char *end = AppendHex(name, static_cast<unsigned long long>(st.st_dev));
    *end++ = '-';
    end = AppendHex(end, static_cast<unsigned long long>(st.st_ino));
    std::memcpy(end, ".journal", sizeof ".journal");
}

std::string JournalName(const struct stat &st)
{
    char name[48];
    JournalName(st, name);
    return name;
}

const char *AbsoluteEnv(const char *name)
{
    const char *value = std::getenv(name);
    return value && value[0] == '/' ? value : nullptr;
}

// Calls found(base, rest) for each folder of this user's journals, base and
// rest making its path, in the order a save tries them: the state folder
// ($XDG_STATE_HOME, by default ~/.local/state), then the runtime folder
// ($XDG_RUNTIME_DIR); each with "vrn" appended. Reads look at every journal
// there, so this runs without allocating.
template<class F> void ForJournalFolders(F found)
{
    if (const char *state = AbsoluteEnv("XDG_STATE_HOME")) {
        found(state, "/vrn");
    } else if (const char *home = AbsoluteEnv("HOME")) {
        found(home, "/.local/state/vrn");
    } else {
        passwd entry, *pw = nullptr;
        char buffer[4096];
        if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &pw) == 0 && pw &&
            pw->pw_dir && pw->pw_dir[0] == '/')
            found(pw->pw_dir, "/.local/state/vrn");
    }
    if (const char *runtime = AbsoluteEnv("XDG_RUNTIME_DIR"))
        found(runtime, "/vrn");
}

std::vector<std::string> JournalFolders()
{
    std::vector<std::string> folders;
    ForJournalFolders(
        [&](const char *base, const char *rest) { folders.push_back(std::string(base) + rest); });
    return folders;
}

// A folder that only this user may write: another must not put a journal
// there that a read would follow.
bool OwnFolder(int dir)
{
    struct stat st;
    return ::fstat(dir, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 022) == 0;
}

FileDescriptor OpenOwnFolder(const std::string &folder)
{
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.IsOpen() && !OwnFolder(dir.Get())) {
        dir.Reset();
        errno = EACCES;
    }
    return dir;
}

// The folder for a new journal, made when missing (private, as the state
// folder is); closed with errno when there is none.
FileDescriptor MakeJournalFolder(std::string &folder)
{
    int error = ENOENT;
    for (const std::string &candidate : JournalFolders()) {
        for (std::size_t end = candidate.find('/', 1);; end = candidate.find('/', end + 1)) {
            ::mkdir(candidate.substr(0, end).c_str(), 0700);
            if (end == std::string::npos)
                break;
        }
        FileDescriptor dir = OpenOwnFolder(candidate);
        if (dir.IsOpen()) {
            folder = candidate;
            return dir;
        }
        error = errno;
    }
    errno = error;
    return FileDescriptor();
}

struct Journal {
    std::string bytes; // the whole journal
    JournalHead head;
    const char *OldText() const { return bytes.data() + sizeof head + head.pathSize; }
    const char *NewText() const { return OldText() + head.oldSize; }
    bool Holds(const std::string &text, const char *bytes, uint64_t size) const
    {
        return text.size() == size && text.compare(0, text.size(), bytes, size) == 0;
    }
};

enum class JournalState {
    Missing,
    Usable,
    Useless,   // torn while it was written (the file not touched yet), or not this user's
    Unreadable // errno tells why
};

JournalState ReadJournal(int dir, const std::string &name, Journal &journal)
{
    FileDescriptor fd(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.IsOpen())
        return errno == ENOENT ? JournalState::Missing : JournalState::Unreadable;
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0)
        return JournalState::Unreadable;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return JournalState::Useless;
    if (!ReadAll(fd.Get(), journal.bytes))
        return JournalState::Unreadable;
    if (journal.bytes.size() < sizeof journal.head)
        return JournalState::Useless;
    std::memcpy(&journal.head, journal.bytes.data(), sizeof journal.head);
    const JournalHead &h = journal.head;
    const uint64_t rest = journal.bytes.size() - sizeof h;
    const bool whole = std::memcmp(h.magic, JournalMagic, sizeof h.magic) == 0 &&
        h.pathSize <= rest && h.oldSize <= rest - h.pathSize &&
        h.newSize == rest - h.pathSize - h.oldSize &&
        h.checksum == JournalChecksum(h, journal.bytes.data() + sizeof h, rest);
    return whole ? JournalState::Usable : JournalState::Useless;
}

// Whether text is what a save from old to new leaves when it stops short:
// each byte the old one or the new one (or nothing yet, past the old end),
// its length between the two.
bool IsBetween(const std::string &text, const Journal &journal)
{
    const uint64_t oldSize = journal.head.oldSize, newSize = journal.head.newSize;
    if (text.size() < std::min(oldSize, newSize) || text.size() > std::max(oldSize, newSize))
        return false;
    const char *old = journal.OldText(), *now = journal.NewText();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!((i < oldSize && c == old[i]) || (i < newSize && c == now[i]) ||
                (i >= oldSize && c == '\0')))
            return false;
    }
    return true;
}

// Puts old back into the file fd: false with errno when it did not reach the disk.
bool WriteBack(int fd, const char *old, std::size_t size)
{
    return WriteAll(fd, old, size, 0) && ::ftruncate(fd, static_cast<off_t>(size)) == 0 &&
        ::fsync(fd) == 0;
}

// Finishes what an interrupted in-place save of the file fd (status st,
// opened for reading and writing, under the write lock) left: where its
// text lies between the old and the new one that the journal holds, the old
// one is put back; then the journal goes. One that no longer fits the file
// (saved since) just goes. False with errno when the journal cannot be read
// or the old text not put back; the journal then stays.
bool FinishInterruptedSave(int fd, const struct stat &st)
{
    const std::string name = JournalName(st);
    for (const std::string &folder : JournalFolders()) {
        FileDescriptor dir = OpenOwnFolder(folder);
        if (!dir.IsOpen())
            continue;
        Journal journal;
        const JournalState state = ReadJournal(dir.Get(), name, journal);
        if (state == JournalState::Missing)
            continue;
        if (state == JournalState::Unreadable)
            return false;
        if (state == JournalState::Usable && journal.head.device == st.st_dev &&
            journal.head.inode == st.st_ino) {
            std::string text;
            if (!ReadAll(fd, text))
                return false;
            const bool whole = journal.Holds(text, journal.OldText(), journal.head.oldSize) ||
                journal.Holds(text, journal.NewText(), journal.head.newSize);
            if (!whole && IsBetween(text, journal) &&
                !WriteBack(fd, journal.OldText(), journal.head.oldSize))
                return false;
        }
        ::unlinkat(dir.Get(), name.c_str(), 0);
    }
    return true;
}

// Whether one of this user's journal folders holds a journal for st.
bool HasJournal(const struct stat &st)
{
    char name[48];
    JournalName(st, name);
    const std::size_t nameSize = std::strlen(name) + 1;
    bool found = false;
    ForJournalFolders([&](const char *base, const char *rest) {
        char path[PATH_MAX];
        const std::size_t baseSize = std::strlen(base), restSize = std::strlen(rest);
        if (found || baseSize + restSize + 1 + nameSize > sizeof path)
            return;
        std::memcpy(path, base, baseSize);
        std::memcpy(path + baseSize, rest, restSize);
        path[baseSize + restSize] = '/';
        std::memcpy(path + baseSize + restSize + 1, name, nameSize);
        struct stat journal;
        found = ::lstat(path, &journal) == 0;
    });
    return found;
}

// ---- saving in place ----

// Writes data over the regular file dest in place (same inode: its links,
// owner, rights, attributes and mounts stay). Before the first byte changes,
// a journal of the old and the new bytes reaches the disk; a failure after
// it puts the old bytes back, and one that cannot leaves the journal for the
// next read. Failures throw naming target, the file and its old text kept.
void SaveInPlace(
    const FileString &target, const std::string &dest, const void *data, std::size_t size)
{
    FileDescriptor fd(
        ::open(dest.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.IsOpen())
        Throw(1003, target, errno);
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0)
        Throw(1003, target, errno);
    if (!S_ISREG(st.st_mode))
        Throw(1016, target, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    // Readers and other in-place savers wait until the file is whole again.
    if (!Lock(fd.Get(), F_WRLCK))
        Throw(1022, target, errno);
    std::string old;
    if (!FinishInterruptedSave(fd.Get(), st) || !ReadAll(fd.Get(), old))
        Throw(1009, target, errno);

    std::string folder;
    FileDescriptor dir = MakeJournalFolder(folder);
    if (!dir.IsOpen())
        Throw(1006, target, errno);
    const std::string name = JournalName(st);
    std::string journal(sizeof(JournalHead), '\0');
    journal += dest;
    journal += old;
    journal.append(static_cast<const char *>(data), size);
    JournalHead head;
    std::memcpy(head.magic, JournalMagic, sizeof head.magic);
    head.device = st.st_dev;
    head.inode = st.st_ino;
    head.pathSize = dest.size();
    head.oldSize = old.size();
    head.newSize = size;
    head.checksum =
        JournalChecksum(head, journal.data() + sizeof head, journal.size() - sizeof head);
    std::memcpy(&journal[0], &head, sizeof head);
    // Until the file changes, a failure only takes the journal back.
    const auto dropJournal = [&](int error) {
        ::unlinkat(dir.Get(), name.c_str(), 0);
        Throw(1010, target, error);
    };
    {
        FileDescriptor out(::openat(
            dir.Get(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out.IsOpen())
            Throw(1006, target, errno);
        if (!WriteAll(out.Get(), journal.data(), journal.size()) || ::fsync(out.Get()) != 0 ||
            !out.Close())
            dropJournal(errno);
        if (::fsync(dir.Get()) != 0)
            dropJournal(errno);
    }
    // The space first, so that a full disk stops the save before any change.
    if (size > old.size() &&
        ::fallocate(fd.Get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL)
        dropJournal(errno);
    if (!WriteAll(fd.Get(), static_cast<const char *>(data), size, 0) ||
        ::ftruncate(fd.Get(), static_cast<off_t>(size)) != 0 || ::fsync(fd.Get()) != 0) {
        const int error = errno;
        if (WriteBack(fd.Get(), old.data(), old.size()))
            ::unlinkat(dir.Get(), name.c_str(), 0);
        Throw(1010, target, error);
    }
    ::unlinkat(dir.Get(), name.c_str(), 0);
}

} // namespace

// ---- ReplaceFile ----

void ReplaceFile(const FileString &target, const void *data, std::size_t size)
{
    std::string dest;
    struct stat st;
    const bool exists = FinalTarget(target, dest, st);
    if (exists && !S_ISREG(st.st_mode))
        Throw(1016, target, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    // Only a file that the saver could open for writing is saved at all.
    if (exists && ::faccessat(AT_FDCWD, dest.c_str(), W_OK, AT_EACCESS) != 0)
        Throw(1006, target, errno);
    // A new file would leave the other names of the old one behind.
    if (exists && st.st_nlink > 1)
        return SaveInPlace(target, dest, data, size);

    const std::string folder = FolderOf(dest), name = NameOf(dest);
    RemoveAbandonedTemporaries(folder, name);
    std::string temporary;
    struct stat made;
    // A replacement is private until it has the old file's rights; a new
    // file gets those of a file created as usual (umask, default ACL).
    FileDescriptor fd(MakeTemporary(folder, name, exists ? 0600 : 0666, temporary, made));
    if (!fd.IsOpen()) {
        const int error = errno;
        // A folder that may not be written, a name too long for a temporary.
        if (error == EACCES || error == EPERM || error == ENAMETOOLONG) {
            if (exists)
                return SaveInPlace(target, dest, data, size);
            if (error == ENAMETOOLONG) {
                FileDescriptor made(::open(dest.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666));
                if (made.IsOpen())
                    return SaveInPlace(target, dest, data, size);
            }
        }
        Throw(1006, target, error);
    }
    int error = 0;
    if (!WriteAll(fd.Get(), static_cast<const char *>(data), size))
        error = errno;
    // The new file must be what the old one was, or the old one is written in place.
    if (error == 0 && exists && !CopyIdentity(fd.Get(), made, dest, st)) {
        ::unlink(temporary.c_str());
        fd.Reset();
        return SaveInPlace(target, dest, data, size);
    }
    // The lock must outlive the checked close until the rename is done: a
    // descriptor of the same open file keeps it.
    FileDescriptor keeper(error == 0 ? ::dup(fd.Get()) : -1);
    if (error == 0 && (!keeper.IsOpen() || ::fsync(fd.Get()) != 0 || !fd.Close()))
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        Throw(1010, target, error);
    }
    if (::rename(temporary.c_str(), dest.c_str()) != 0) {
        error = errno;
        ::unlink(temporary.c_str());
        // A mount point, or a file that only its own rights let be written.
        if (exists && (error == EBUSY || error == EXDEV || error == EPERM || error == EACCES))
            return SaveInPlace(target, dest, data, size);
        Throw(1007, target, error);
    }
    // The rename itself reaches the disk with the folder.
    SyncFolder(folder);
}

bool PrepareToRead(const char *path, int fd, struct stat &st)
{
    // A save held the file: what it left may have another size.
    const bool waited = !TryLock(fd, F_RDLCK);
    if (waited && (!Lock(fd, F_RDLCK) || ::fstat(fd, &st) != 0))
        return false;
    if (!HasJournal(st))
        return true;
    // An in-place save of this user's was interrupted: finished first, under
    // the write lock, by way of a descriptor that may write.
    FileDescriptor rw(::open(path, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat now;
    if (!rw.IsOpen() || ::fstat(rw.Get(), &now) != 0)
        return false;
    if (now.st_dev != st.st_dev || now.st_ino != st.st_ino)
        return true; // replaced meanwhile: fd still reads the file it opened
    TryLock(fd, F_UNLCK);
    if (!Lock(rw.Get(), F_WRLCK) || !FinishInterruptedSave(rw.Get(), now))
        return false;
    rw.Reset();
    return Lock(fd, F_RDLCK) && ::fstat(fd, &st) == 0;
}

} // namespace vrn
