// The tests' side of the cases that run alike in both builds (case_kit.h):
// each case once in the 64-bit program and once in the 32-bit one, in a
// fresh process with an IPC namespace of its own.
#pragma once
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "case_kit.h"
#include "common/process.h"

struct CaseRun {
    const char *program;
    const char *bits;
    const char *name;
};

inline void PrintTo(const CaseRun &run, std::ostream *os)
{
    *os << run.name << " (" << run.bits << "-bit)";
}

inline std::vector<CaseRun> CaseRuns(kit::Table table)
{
    std::vector<CaseRun> runs;
    for (size_t i = 0; i < table.count; ++i) {
        runs.push_back({ZE_CASES, "64", table.cases[i].name});
#ifdef ZE_CASES32
        runs.push_back({ZE_CASES32, "32", table.cases[i].name});
#endif
    }
    return runs;
}

inline std::string CaseRunName(const testing::TestParamInfo<CaseRun> &info)
{
    return std::string(info.param.name) + "_" + info.param.bits;
}

inline void RunCase(const CaseRun &run)
{
    testcommon::RunOptions options;
    options.withErrors = true;
    options.ownIpcNamespace = true;
    const testcommon::ProgramResult r = testcommon::RunProgram(run.program, {run.name}, options);
    if (r.status == 77)
        GTEST_SKIP() << r.out;
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(
        r.out.find(std::string("pointer ") + (run.bits[0] == '6' ? "8" : "4")), std::string::npos)
        << r.out;
}

// The tests of a table of cases, named Cases/SUITE.Hold/CASE_64 and CASE_32.
#define ZE_CASE_TESTS(suite, table)                                                                \
    class suite : public testing::TestWithParam<CaseRun> {};                                       \
    TEST_P(suite, Hold)                                                                            \
    {                                                                                              \
        RunCase(GetParam());                                                                       \
    }                                                                                              \
    INSTANTIATE_TEST_SUITE_P(                                                                      \
        Cases, suite, testing::ValuesIn(CaseRuns(kit::TableOf(table))), CaseRunName)
