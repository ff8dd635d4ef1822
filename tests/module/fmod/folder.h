// A fresh folder under /tmp for one test, removed with everything in it.
#ifndef FMOD_FOLDER_H
#define FMOD_FOLDER_H

#include <cstdlib>
#include <filesystem>
#include <string>

class TempFolder {
public:
    TempFolder()
    {
        char pattern[] = "/tmp/fmod.XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    // Copies file into the folder as name (sub-folders created); its full path.
    std::string Copy(const std::string &file, const std::string &name) const
    {
        const std::filesystem::path target = std::filesystem::path(path) / name;
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(file, target, std::filesystem::copy_options::overwrite_existing);
        return target.string();
    }

    std::string path;
};

#endif
