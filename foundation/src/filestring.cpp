// Path strings: joining, normalising, names and extensions, existence tests.
#include "vrn/filestring.h"
#include "vrn/exception.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

// With a 32-bit off_t, stat fails on every file of 2 GiB or more (the i386
// build asks for 64 bits).
static_assert(sizeof(off_t) >= 8, "off_t must be 64-bit");

namespace vrn {

namespace {

// Joins, resolves and takes apart path strings, mostly by changing the string in place, and asks
// the file system about them. Joining, splitting and the search for names and extensions share one
// separator string, reached through PathSeparator. Normalize turns a path absolute through Append
// and then folds dot parts by text alone, so the path need not exist, while MakeAbsolute asks the
// disk and throws on failure. Split and GetDisplayText work on a normalised copy and leave their
// object unchanged.
StringBase<char> *gPathSeparator = nullptr;

// The working folder, or empty when it cannot be read.
StringBase<char> WorkingFolder()
{
    char buffer[4096];
    StringBase<char> result;
    if (getcwd(buffer, sizeof buffer) != nullptr)
        result = buffer;
    return result;
}

bool StatMode(const StringBase<char> &path, mode_t &mode)
{
    // stat follows symbolic links, so a link is judged by its target. On failure mode is left
    // unset, and callers must test the result before reading it.
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
    mode = st.st_mode;
    return true;
}

bool IsFileMode(mode_t mode)
{
    // Character and block devices count as files, so /dev/null passes; folders, pipes and sockets
    // do not.
    return S_ISREG(mode) || S_ISCHR(mode) || S_ISBLK(mode);
}

} // namespace

const StringBase<char> &PathSeparator()
{
    // The pointer is tested on each call, so a null one leads to a new string. Its address goes to
    // the TSingleton along with the string.
    if (gPathSeparator == nullptr) {
        gPathSeparator = new StringBase<char>("/");
        new TSingleton<StringBase<char>>(gPathSeparator, &gPathSeparator);
    }
    return *gPathSeparator;
}

FileString::FileString() = default;
FileString::FileString(const char *text)
{
    StringBase<char>::operator=(text);
}
FileString::FileString(const FileString &other) : StringBase<char>(other)
{
}
FileString::FileString(const StringBase<char> &other) : StringBase<char>(other)
{
}
FileString::~FileString() = default;

FileString &FileString::operator=(const StringBase<char> &other)
{
    StringBase<char>::operator=(other);
    return *this;
}

FileString &FileString::operator=(const FileString &other)
{
    StringBase<char>::operator=(other);
    return *this;
}

FileString &FileString::operator=(const char *text)
{
    StringBase<char>::operator=(text);
    return *this;
}

FileString FileString::GetNormalized(const FileString &path)
{
    FileString copy(path);
    copy.Normalize();
    return copy;
}

// Leaves exactly one separator at the joint: "/a" with "b", "/a/" with "b" and "/a/" with "/b" all
// give "/a/b". An empty receiver simply takes sub, so a leading separator survives.
FileString &FileString::Append(const FileString &sub)
{
    if (sub.empty())
        return *this;
    if (!empty()) {
        const StringBase<char> &sep = PathSeparator();
        bool pathEnds = sep.find(back()) != npos;
        bool subStarts = sep.find(sub.front()) != npos;
        if (!pathEnds && !subStarts)
            append(sep, 0, 1);
        else if (pathEnds && subStarts)
            pop_back();
    }
    append(sub);
    return *this;
}

FileString &FileString::Normalize()
{
    if (empty()) {
        StringBase<char>::operator=(WorkingFolder());
        return *this;
    }
    const StringBase<char> &sep = PathSeparator();
    if (sep.find(front()) != npos) {
        // already absolute
    } else if (front() == '~') {
        // With HOME unset or empty, the path keeps its tilde and stays relative.
        const char *home = getenv("HOME");
        if (home != nullptr && *home != '\0') {
            FileString rest(substr(1));
            StringBase<char>::operator=(home);
            Append(rest);
        }
    } else {
        // A working folder that cannot be read leaves the path relative.
        FileString joined(WorkingFolder());
        joined.Append(*this);
        StringBase<char>::operator=(joined);
    }

    // The search goes on at the inserted separator, so "/a/././b" gives "/a/b".
    for (size_type at = find("/./"); at != npos; at = find("/./", at))
        replace(at, 3, "/");

    for (;;) {
        size_type dots = find("/../");
        if (dots == npos || dots == 0)
            break;
        size_type prev = rfind('/', dots - 1);
        if (prev == npos)
            break;
        // Removes the folder together with the "/.." after it and keeps the slash that follows. In
        // "/a/b/../c" dots is 4 and prev is 2, so five characters go and "/a/c" is left. The
        // search then restarts from the front, as the removal can bring a new match together.
        erase(prev, dots + 3 - prev);
    }
    return *this;
}

FileString &FileString::MakeAbsolute()
{
    if (empty())
        return *this;
    char buffer[PATH_MAX > 4096 ? PATH_MAX : 4096];
    if (realpath(c_str(), buffer) == nullptr) {
        // errno is saved first, because building the exception may itself change it.
        int error = errno;
        FileException e(1003);
        e.fileName = *this;
        e.systemError = error;
        throw e;
    }
    StringBase<char>::operator=(buffer);
    return *this;
}

FileString &FileString::RemoveExtension()
{
    size_type dot = rfind('.');
    // A dot before the last separator belongs to a folder name: "/a.b/c" stays whole, while
    // "/a.b/c.txt" loses ".txt".
    size_type sep = find_last_of(PathSeparator());
    if (dot != npos && (sep == npos || dot > sep))
        erase(dot);
    return *this;
}

FileString &FileString::SetExtension(const StringBase<char> &extension)
{
    RemoveExtension();
    // The extension may come with or without its dot. An empty one still adds the dot, so "a.txt"
    // becomes "a.".
    if (extension.empty() || extension[0] != '.')
        push_back('.');
    append(extension);
    return *this;
}

bool FileString::IsFile() const
{
    mode_t mode;
    return StatMode(*this, mode) && IsFileMode(mode);
}

bool FileString::IsFolder() const
{
    mode_t mode;
    return StatMode(*this, mode) && S_ISDIR(mode);
}

FileString FileString::GetFileName(const StringBase<char> &path, bool withExtension)
{
    size_type sep = path.find_last_of(PathSeparator());
    FileString result(sep == npos ? static_cast<const std::string &>(path) : path.substr(sep + 1));
    if (!withExtension)
        result.RemoveExtension();
    return result;
}

void FileString::Split(std::vector<StringBase<char>> &out, bool *absolute) const
{
    out.clear();
    FileString normal = GetNormalized(*this);
    const StringBase<char> &sep = PathSeparator();
    if (absolute)
        *absolute = !normal.empty() && sep.find(normal.front()) != npos;
    size_type start = 0;
    while (start <= normal.size()) {
        size_type end = normal.find_first_of(sep, start);
        if (end == npos)
            end = normal.size();
        if (end > start)
            out.push_back(StringBase<char>(normal.substr(start, end - start)));
        start = end + 1;
    }
}

StringBase<char> FileString::GetDisplayText(unsigned long maxLength, unsigned flags) const
{
    StringBase<char> text;
    if (empty()) {
        if (flags & 1)
            text = "<none>";
        return text;
    }
    text = GetNormalized(*this);
    if (maxLength == 0)
        maxLength = 512;
    const StringBase<char> &sep = PathSeparator();
    size_type from = 1;
    // Folders are swallowed from the left until the text fits. With a limit of 12,
    // "/home/user/docs/f" becomes "/.../user/docs/f" and then "/.../docs/f". Once no separator is
    // left to cut at, the text may stay longer than the limit.
    while (text.size() > maxLength) {
        size_type at = text.find_first_of(sep, from);
        if (at == npos)
            break;
        text.replace(1, at - 1, "...");
        // Index 5 lies just past "/.../", so the next search finds the end of the following
        // folder.
        from = 5;
    }
    return text;
}

FileString &FileString::FindInFolders(
    FileString &out, const FileString &name, const StringBase<char> &folderList)
{
    if (!folderList.empty()) {
        Tokenizer folders(folderList, StringBase<char>(";"));
        while (!folders.AtEnd()) {
            FileString candidate(folders.Next());
            candidate.Append(name);
            // Folders are tried in list order, and the first that holds the file wins.
            if (candidate.IsFile()) {
                out = candidate;
                return out;
            }
        }
    }
    if (!name.IsFile())
        out.clear();
    return out;
}

} // namespace vrn
