// Scratch folders and files of one test, and scope guards for the process
// state a test changes (environment variables, the working folder).
#ifndef PARVEX_TESTS_COMMON_SCRATCH_H
#define PARVEX_TESTS_COMMON_SCRATCH_H

#include <string>

namespace testcommon {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it,
// folders a test locked included.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string &prefix = "parvex-test");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    const std::string &path() const { return path_; }
    // name relative to the folder.
    std::string Path(const std::string &name) const;
    // Writes the bytes to name (folders on the way created); its full path.
    std::string Write(const std::string &name, const std::string &bytes) const;
    // Copies file into the folder as name (folders on the way created); its full path.
    std::string Copy(const std::string &file, const std::string &name) const;
    // The bytes of name, empty when it cannot be read.
    std::string Read(const std::string &name) const;

private:
    std::string path_;
};

// A fresh empty file under $TMPDIR (or /tmp), removed with the object.
class ScratchFile {
public:
    explicit ScratchFile(const std::string &prefix = "parvex-test");
    ~ScratchFile();
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;

    const std::string &path() const { return path_; }
    // Replaces the file's bytes.
    void Write(const std::string &bytes) const;

private:
    std::string path_;
};

// Sets (or, with nullptr, removes) an environment variable for the scope and
// gives it back its earlier value, or its absence, afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const char *value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    std::string name_, old_;
    bool had_ = false;
};

// Makes a folder the working folder for the scope.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string &path);
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder &) = delete;
    WorkingFolder &operator=(const WorkingFolder &) = delete;

private:
    std::string old_;
};

// Removes path and all it holds, whatever the permissions inside; no error
// when it is missing.
void RemoveTree(const std::string &path);

} // namespace testcommon

#endif
