// vrn: path strings.
#ifndef VRN_FILESTRING_H
#define VRN_FILESTRING_H

#include "vrn/core.h"

#include <vector>

namespace vrn {

// The process-wide separator "/", created on first use, deleted by ShutDown.
const StringBase<char> &PathSeparator();

// A path: a narrow string with the operations that file and folder names need.
class FileString : public StringBase<char> {
public:
    FileString();
    FileString(const char *text);
    FileString(const FileString &other);
    FileString(const StringBase<char> &other);
    ~FileString() override;

    FileString &operator=(const StringBase<char> &other);
    FileString &operator=(const FileString &other);
    FileString &operator=(const char *text);

    // A copy with Normalize applied.
    static FileString GetNormalized(const FileString &path);

    // Joins with exactly one separator; an empty sub changes nothing.
    FileString &Append(const FileString &sub);
    // Absolute path with "/./" and "/../" resolved lexically.
    FileString &Normalize();
    // Resolves the path with realpath; throws FileException 1003 on failure.
    FileString &MakeAbsolute();
    // Cuts at the last "." behind the last separator.
    FileString &RemoveExtension();
    // Replaces the extension; a "." is put in front unless it has one.
    FileString &SetExtension(const StringBase<char> &extension);

    // A regular file, character device or block device (stat follows links).
    bool IsFile() const;
    bool IsFolder() const;

    // The part behind the last separator, optionally without its extension.
    static FileString GetFileName(const StringBase<char> &path, bool withExtension);
    // The non-empty components of the normalised path; absolute, when given,
    // tells whether that path starts at the root (a working folder that
    // cannot be read leaves a relative path relative).
    void Split(std::vector<StringBase<char>> &out, bool *absolute = nullptr) const;
    // The form shown in messages: normalised, cut from the front with "..."
    // until it fits maxLength (0 means 512); "<none>" for an empty path when
    // bit 0 of flags is set.
    StringBase<char> GetDisplayText(unsigned long maxLength = 0, unsigned flags = 1) const;
    // Looks for name in the ";"-separated folders; see the source for what out
    // holds when nothing matches.
    static FileString &FindInFolders(
        FileString &out, const FileString &name, const StringBase<char> &folderList);
};

} // namespace vrn

#endif
