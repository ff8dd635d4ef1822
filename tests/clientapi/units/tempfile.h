// A temporary file of a test, removed with it.
#ifndef ZESYS_UNITS_TEMPFILE_H
#define ZESYS_UNITS_TEMPFILE_H

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

class TempFile {
public:
    TempFile()
    {
        char tmpl[] = "/tmp/zesys_unit_XXXXXX";
        int fd = mkstemp(tmpl);
        if (fd >= 0)
            close(fd);
        path_ = tmpl;
    }
    ~TempFile() { std::remove(path_.c_str()); }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    void Write(const std::string &text) const
    {
        FILE *f = std::fopen(path_.c_str(), "wb");
        if (!f)
            return;
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

#endif
