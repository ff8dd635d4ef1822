/*
 * Makes uniquely named files and folders from a mkstemp pattern and undoes them in destructors,
 * along with changes to environment variables and the working folder. Each object remembers what
 * it must undo, and an empty path or old folder means that the constructor failed and there is
 * nothing to undo. Failures to create or remove are reported as test failures instead of
 * exceptions.
 */
#include "scratch.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testcommon {

namespace {

std::string Pattern(const std::string &prefix)
{
    const char *tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. Prefix "zeworld" then gives "/tmp/zeworld-XXXXXX", whose
    // six X the system call replaces in place.
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
}

// Lets the owner into every folder below path, so that all of it can go.
void Unlock(const fs::path &path)
{
    std::error_code ec;
    // symlink_status does not follow links, so the permissions of a folder outside the tree stay
    // as they are when a link points to it.
    if (!fs::is_directory(fs::symlink_status(path, ec)))
        return;
    // The rights come before the listing, which needs them to read the folder and reach its
    // entries.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    for (const fs::directory_entry &e : fs::directory_iterator(path, ec))
        Unlock(e.path());
}

} // namespace

void RemoveTree(const std::string &path)
{
    Unlock(path);
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec)
        ADD_FAILURE() << "cannot remove " << path << ": " << ec.message();
}

ScratchFolder::ScratchFolder(const std::string &prefix)
{
    std::string pattern = Pattern(prefix);
    if (mkdtemp(&pattern[0]) == nullptr) {
        ADD_FAILURE() << "cannot create a folder like " << pattern;
        return;
    }
    path_ = pattern;
}

ScratchFolder::~ScratchFolder()
{
    if (!path_.empty())
        RemoveTree(path_);
}

std::string ScratchFolder::Path(const std::string &name) const
{
    return path_ + "/" + name;
}

std::string ScratchFolder::Write(const std::string &name, const std::string &bytes) const
{
    const fs::path target = Path(name);
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    // The temporary stream is closed at the end of this statement, so the bytes are written out
    // before the caller gets the path.
    std::ofstream(target, std::ios::binary | std::ios::trunc) << bytes;
    return target.string();
}

std::string ScratchFolder::Copy(const std::string &file, const std::string &name) const
{
    const fs::path target = Path(name);
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    fs::copy_file(file, target, fs::copy_options::overwrite_existing, ec);
    if (ec)
        ADD_FAILURE() << "cannot copy " << file << ": " << ec.message();
    return target.string();
}

std::string ScratchFolder::Read(const std::string &name) const
{
    std::ifstream in(Path(name), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

ScratchFile::ScratchFile(const std::string &prefix)
{
    std::string pattern = Pattern(prefix);
    const int fd = mkstemp(&pattern[0]);
    if (fd < 0) {
        ADD_FAILURE() << "cannot create a file like " << pattern;
        return;
    }
    // Just the reserved name is kept; Write opens the file again by its path.
    close(fd);
    path_ = pattern;
}

ScratchFile::~ScratchFile()
{
    if (!path_.empty())
        unlink(path_.c_str());
}

void ScratchFile::Write(const std::string &bytes) const
{
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
}

ScopedEnv::ScopedEnv(const char *name, const char *value) : name_(name)
{
    if (const char *old = std::getenv(name)) {
        had_ = true;
        // Copies the text now, as the setenv below may invalidate the pointer from getenv.
        old_ = old;
    }
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (had_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

WorkingFolder::WorkingFolder(const std::string &path)
{
    char old[PATH_MAX];
    if (getcwd(old, sizeof old) == nullptr || chdir(path.c_str()) != 0) {
        ADD_FAILURE() << "cannot work in " << path;
        return;
    }
    // Set after both calls succeeded, so the destructor goes back only when the folder was really
    // changed.
    old_ = old;
}

WorkingFolder::~WorkingFolder()
{
    if (!old_.empty() && chdir(old_.c_str()) != 0)
        ADD_FAILURE() << "cannot return to " << old_;
}

} // namespace testcommon
