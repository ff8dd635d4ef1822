// A world file of a test's own, named by ZESIM_FILE for this process.
#ifndef ZEREC_TEST_WORLD_H
#define ZEREC_TEST_WORLD_H

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

class TestWorld {
public:
    TestWorld()
    {
        char tmpl[] = "/tmp/zeworld-XXXXXX";
        int fd = mkstemp(tmpl);
        if (fd >= 0)
            close(fd);
        path_ = tmpl;
        setenv("ZESIM_FILE", path_.c_str(), 1);
    }
    explicit TestWorld(const std::string &text) : TestWorld() { Write(text); }
    ~TestWorld() { unlink(path_.c_str()); }
    TestWorld(const TestWorld &) = delete;
    TestWorld &operator=(const TestWorld &) = delete;

    // Each write changes the size or the time, so the runtime sees it.
    void Write(const std::string &text)
    {
        std::ofstream(path_, std::ios::binary | std::ios::trunc)
            << text << std::string(++writes_, '\n');
    }
    const std::string &path() const { return path_; }

private:
    std::string path_;
    int writes_ = 0;
};

#endif
