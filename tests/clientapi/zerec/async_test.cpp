// Asynchronous calls on a key server that accepts them complete with the
// outcome of the same call made synchronously, in this build and in the
// 32-bit one.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "async_paths.h"
#include "world.h"

TEST(AsyncServer, EveryPathCompletesWithTheSynchronousOutcome)
{
    TestWorld w(async_paths::kWorld);
    int cases = 0;
    ASSERT_TRUE(async_paths::RunAll([&](const char *name, const std::string &difference) {
        ++cases;
        EXPECT_EQ(difference, "") << name;
    }));
    EXPECT_EQ(cases, int(sizeof async_paths::kCases / sizeof async_paths::kCases[0]));
}

#ifdef ZE_ASYNC32
TEST(AsyncServer, EveryPathCompletesWithTheSynchronousOutcomeIn32Bits)
{
    TestWorld w(async_paths::kWorld);
    FILE *from = popen(ZE_ASYNC32, "r");
    ASSERT_NE(from, nullptr);
    std::string out;
    char line[1024];
    while (std::fgets(line, sizeof line, from))
        out += line;
    const int status = pclose(from);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_NE(out.find("pointer 4\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("MISMATCH"), std::string::npos) << out;
}
#endif
