// A world file of a test's own, named by ZESIM_FILE for this process.
#ifndef ZEREC_TEST_WORLD_H
#define ZEREC_TEST_WORLD_H

#include "common/scratch.h"

#include <string>

class TestWorld {
public:
    TestWorld() = default;
    explicit TestWorld(const std::string &text) : TestWorld() { Write(text); }
    TestWorld(const TestWorld &) = delete;
    TestWorld &operator=(const TestWorld &) = delete;

    // Each write changes the size or the time, so the runtime sees it.
    void Write(const std::string &text) { file_.Write(text + std::string(++writes_, '\n')); }
    const std::string &path() const { return file_.path(); }

private:
    testcommon::ScratchFile file_ {"zeworld"};
    testcommon::ScopedEnv env_ {"ZESIM_FILE", file_.path().c_str()};
    int writes_ = 0;
};

#endif
