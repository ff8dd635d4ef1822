// Zone-dependent date checks, run by foundation_datetime_zone_test with TZ set
// and the zone's expected offsets in VRN_TEST_ZONE_JANUARY and VRN_TEST_ZONE_JULY.
#include <gtest/gtest.h>

#include <sys/time.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include <vrn>

#include "date_helpers.h"

namespace {

using vrn::DateTime;
using vrn::DateTimeFields;

int Expected(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::atoi(value) : 0;
}
int January()
{
    return Expected("VRN_TEST_ZONE_JANUARY");
}
int July()
{
    return Expected("VRN_TEST_ZONE_JULY");
}
// All zones tested here have their standard time at the smaller offset.
int Standard()
{
    return std::min(January(), July());
}

using datetest::Local;
using datetest::Utc;

std::uint32_t Time32(time_t seconds)
{
    std::uint32_t t32 = 0;
    vrn::TimeToTime32(&t32, &seconds);
    return t32;
}

DateTimeFields Midnight(unsigned year, unsigned month, unsigned day)
{
    DateTimeFields f = {};
    f.year = static_cast<std::uint16_t>(year);
    f.month = static_cast<std::uint16_t>(month);
    f.day = static_cast<std::uint16_t>(day);
    return f;
}

// First in the file: the initialiser must fix the offset before any other use.
TEST(DateTimeStartUp, InitialiserFixesTheStandardOffset)
{
    const char *zone = std::getenv("TZ");
    ASSERT_NE(zone, nullptr);
    const std::string original = zone;
    vrn::AutoInitBase::InitAll();
    // A later change of the system's zone moves nothing but the summer hour.
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    EXPECT_EQ(DateTime(2016, 1, 15, 12, 0, 0, 0, vrn::LocalZone).GetZone(), Standard());
    EXPECT_EQ(DateTime(2016, 7, 15, 12, 0, 0, 0, vrn::LocalZone).GetZone(), Standard());
    setenv("TZ", original.c_str(), 1);
    tzset();
}

TEST(LocalZone, OfFieldsAndOfTicks)
{
    EXPECT_EQ(DateTime(2016, 1, 15, 12, 0, 0, 0, vrn::LocalZone).GetZone(), January());
    EXPECT_EQ(DateTime(2016, 7, 15, 12, 0, 0, 0, vrn::LocalZone).GetZone(), July());
    EXPECT_EQ(DateTime(Midnight(2030, 1, 20), vrn::LocalZone).GetZone(), January());
    EXPECT_EQ(DateTime(Midnight(2030, 7, 20), vrn::LocalZone).GetZone(), July());
    std::uint32_t t32 = Time32(Utc(2016, 1, 15, 12));
    EXPECT_EQ(DateTime(&t32, vrn::LocalZone).GetZone(), January());
    t32 = Time32(Utc(2016, 7, 15, 12));
    EXPECT_EQ(DateTime(&t32, vrn::LocalZone).GetZone(), July());
    // A given zone is kept as it is.
    EXPECT_EQ(DateTime(&t32, 0).GetZone(), 0);
    EXPECT_EQ(DateTime(2016, 7, 15, 12, 0, 0, 0, 90).GetZone(), 90);
}

TEST(LocalZone, MidnightOfALocalDay)
{
    // Ordinary days and the days on which the zones change their clocks.
    const struct {
        unsigned year, month, day;
    } days[] = {{2016, 12, 22}, {2016, 7, 1}, {2016, 3, 27}, {2016, 10, 30}, {2016, 3, 13},
        {2016, 11, 6}, {2016, 4, 3}, {2016, 10, 2}, {2000, 1, 2}, {2069, 12, 31}};
    for (const auto &d : days) {
        DateTime midnight(Midnight(d.year, d.month, d.day), vrn::LocalZone);
        std::uint32_t t32 = 0;
        ASSERT_TRUE(midnight.GetTime(&t32));
        EXPECT_EQ(static_cast<time_t>(t32) + static_cast<time_t>(vrn::Time32Base),
            Local(static_cast<int>(d.year), static_cast<int>(d.month), static_cast<int>(d.day)))
            << d.year << "-" << d.month << "-" << d.day;
    }
}

TEST(LocalZone, TextsOfALocalPoint)
{
    std::uint32_t t32 = Time32(Local(2016, 12, 22, 14, 5, 9));
    DateTime winter(&t32, vrn::LocalZone);
    EXPECT_EQ(winter.GetDateText(false), "16Dec22");
    EXPECT_EQ(winter.GetDateText(true), "16Dec22/14:05:09");
    EXPECT_EQ(winter.GetDayText(30), "Th:16Dec22/30");
    t32 = Time32(Local(2016, 7, 14, 9, 3, 7));
    DateTime summer(&t32, vrn::LocalZone);
    EXPECT_EQ(summer.GetDateText(true), "16Jul14/09:03:07");
    EXPECT_EQ(summer.GetDayText(1000), "Th16Jul14/1000");
}

TEST(CurrentTime, IsTheLocalTimeWithItsWeekday)
{
    time_t before = 0;
    time_t after = 1;
    DateTime now(DateTime::Unset, 0);
    for (int attempt = 0; attempt < 5 && before != after; ++attempt) {
        // The clock the constructor reads; time() may lag it by a tick.
        struct timeval clock = {};
        gettimeofday(&clock, nullptr);
        before = clock.tv_sec;
        now = DateTime();
        gettimeofday(&clock, nullptr);
        after = clock.tv_sec;
    }
    ASSERT_EQ(before, after) << "the clock kept moving";
    const bool utc = January() == 0 && July() == 0;
    if (utc) {
        // UTC keeps the fields as built, with no ticks computed.
        EXPECT_TRUE(now.HasFields());
        EXPECT_FALSE(now.HasTicks());
    }
    struct tm local = {};
    ASSERT_NE(localtime_r(&before, &local), nullptr);
    DateTimeFields f = {};
    now.GetFields(f);
    EXPECT_EQ(f.year, local.tm_year + 1900);
    EXPECT_EQ(f.month, local.tm_mon + 1);
    EXPECT_EQ(f.day, local.tm_mday);
    EXPECT_EQ(f.hour, local.tm_hour);
    EXPECT_EQ(f.minute, local.tm_min);
    EXPECT_EQ(f.second, local.tm_sec);
    EXPECT_EQ(f.dayOfWeek, local.tm_wday);
    EXPECT_EQ(now.GetZone() * 60, local.tm_gmtoff);
}

} // namespace
