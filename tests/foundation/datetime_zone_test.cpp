// Runs the zone-dependent date checks in a child process for each time zone.
#include <gtest/gtest.h>

#include "common/process.h"

#include <ostream>
#include <string>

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

// Runs the child program with TZ and the expected offsets.
testcommon::ProgramResult RunChild(const Zone &zone)
{
    testcommon::RunOptions options;
    options.env = {std::string("TZ=") + zone.name,
        "VRN_TEST_ZONE_JANUARY=" + std::to_string(zone.january),
        "VRN_TEST_ZONE_JULY=" + std::to_string(zone.july)};
    options.withErrors = true;
    return testcommon::RunProgram(DATETIME_ZONE_CHILD, {}, options);
}

class DateTimeZones : public ::testing::TestWithParam<Zone> {};

TEST_P(DateTimeZones, ChecksPassInZone)
{
    const testcommon::ProgramResult child = RunChild(GetParam());
    EXPECT_EQ(child.status, 0) << child.out;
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
