// Runs the zone-dependent date checks in a child process for each time zone.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

extern char **environ;

namespace {

struct Zone {
    const char *name;
    int january; // offset in minutes east of UTC in mid-January
    int july;    // and in mid-July
};

const Zone kZones[] = {
    {"UTC", 0, 0},
    {"Europe/Berlin", 60, 120},
    {"America/New_York", -300, -240},
    {"Australia/Sydney", 660, 600},
};

void PrintTo(const Zone &zone, std::ostream *os)
{
    *os << zone.name;
}

// Runs the child program with TZ and the expected offsets; returns its exit
// status and collects what it printed.
int RunChild(const Zone &zone, std::string &output)
{
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        if (std::strncmp(*e, "TZ=", 3) != 0 && std::strncmp(*e, "VRN_TEST_ZONE_", 14) != 0)
            env.emplace_back(*e);
    }
    env.push_back(std::string("TZ=") + zone.name);
    env.push_back("VRN_TEST_ZONE_JANUARY=" + std::to_string(zone.january));
    env.push_back("VRN_TEST_ZONE_JULY=" + std::to_string(zone.july));
    std::vector<char *> envp;
    for (std::string &s : env)
        envp.push_back(&s[0]);
    envp.push_back(nullptr);
    std::string program = DATETIME_ZONE_CHILD;
    char *argv[] = {&program[0], nullptr};

    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    close(fds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return status;
}

class DateTimeZones : public ::testing::TestWithParam<Zone> {};

TEST_P(DateTimeZones, ChecksPassInZone)
{
    std::string output;
    const int status = RunChild(GetParam(), output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
}

INSTANTIATE_TEST_SUITE_P(All, DateTimeZones, ::testing::ValuesIn(kZones),
    [](const ::testing::TestParamInfo<Zone> &info) {
        std::string name = info.param.name;
        for (char &c : name)
            if (c == '/')
                c = '_';
        return name;
    });

} // namespace
