// Date and time with explicit zones: nothing here depends on the machine's zone.
#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <string>

#include <vrn>

#include "date_helpers.h"

namespace {

using vrn::DateTime;
using vrn::DateTimeFields;

using datetest::Utc;

// The tests pin down Time32, a 32-bit count of seconds from the start of 2000, and DateTime, which
// holds a point as ticks, as calendar fields or as neither, along with a zone in minutes. A point
// made from a Time32 starts with ticks and works out its fields when asked; one made from
// components starts with fields, from which ticks and Time32 follow. Expected values are literals
// or come from the platform's UTC calendar. Invalid input has to raise exception 1313, whose
// argument InvalidText returns for comparison.
DateTimeFields Fields(unsigned year, unsigned month, unsigned day, unsigned dayOfWeek,
    unsigned hour = 0, unsigned minute = 0, unsigned second = 0, unsigned millisecond = 0)
{
    DateTimeFields f = {};
    f.year = static_cast<std::uint16_t>(year);
    f.month = static_cast<std::uint16_t>(month);
    f.dayOfWeek = static_cast<std::uint16_t>(dayOfWeek);
    f.day = static_cast<std::uint16_t>(day);
    f.hour = static_cast<std::uint16_t>(hour);
    f.minute = static_cast<std::uint16_t>(minute);
    f.second = static_cast<std::uint16_t>(second);
    f.millisecond = static_cast<std::uint16_t>(millisecond);
    return f;
}

// The argument text of the 1313 exception that f raises, or "(none)".
template<typename F> std::string InvalidText(F f)
{
    try {
        f();
    } catch (const vrn::Exception &e) {
        // A wrong code is reported, yet the text is still returned for the caller's own check.
        // Exceptions of other types pass through.
        EXPECT_EQ(e.GetCode(), 1313);
        return e.argument1;
    }
    return "(none)";
}

TEST(Time32, BaseIsTheStartOf2000)
{
    EXPECT_EQ(static_cast<time_t>(vrn::Time32Base), Utc(2000, 1, 1));
}

TEST(Time32, ConversionEdges)
{
    struct Case {
        std::uint32_t time32;
        time_t seconds;
    };
    const time_t base = vrn::Time32Base;
    // The highest value, 0xFFFFFFFF, reads as the base just like 0, so it does not survive a round
    // trip: it comes back as 0. Its neighbour 0xFFFFFFFE converts like an ordinary offset in this
    // direction.
    for (const Case &c : {Case {0xFFFFFFFFu, base}, Case {0, base}, Case {1, base + 1},
             Case {0xFFFFFFFEu, base + 0xFFFFFFFEll}}) {
        time_t out = 0;
        vrn::Time32ToTime(&c.time32, &out);
        EXPECT_EQ(out, c.seconds) << c.time32;
    }
    // The same struct is now read from seconds to time32. Times before the base, even by one
    // second, give 0xFFFFFFFE, and so does the first offset too large for it. The highest offset
    // with a result of its own is thus 0xFFFFFFFD.
    const Case back[] = {{0, base}, {0xFFFFFFFEu, base - 1}, {0xFFFFFFFEu, 0}, {0xFFFFFFFEu, -5},
        {12345, base + 12345}, {0xFFFFFFFDu, base + 0xFFFFFFFDll},
        {0xFFFFFFFEu, base + 0xFFFFFFFEll}, {0xFFFFFFFEu, base + 0xFFFFFFFFll}};
    for (const Case &c : back) {
        // No case expects 7, so a conversion that writes nothing is noticed.
        std::uint32_t out = 7;
        vrn::TimeToTime32(&out, &c.seconds);
        EXPECT_EQ(out, c.time32) << c.seconds;
    }
    std::uint32_t stored = 0;
    vrn::SetTime32(&stored, 42);
    EXPECT_EQ(stored, 42u);
}

TEST(Time32, CurrentTime)
{
    const time_t before = time(nullptr);
    std::uint32_t now = 0;
    EXPECT_EQ(vrn::GetTime32(&now), &now);
    const std::uint64_t ms = vrn::GetTime32Ms();
    const time_t after = time(nullptr);
    // The clock may move on during the test, so the value is checked against readings taken before
    // and after it, not for equality.
    EXPECT_GE(static_cast<time_t>(now), before - static_cast<time_t>(vrn::Time32Base));
    EXPECT_LE(static_cast<time_t>(now), after - static_cast<time_t>(vrn::Time32Base));
    // The millisecond count advances in whole seconds only.
    EXPECT_EQ(ms % 1000, 0u);
    EXPECT_GE(ms / 1000, now);
    EXPECT_LE(ms / 1000, static_cast<std::uint64_t>(after - vrn::Time32Base));
}

TEST(DateTime, TicksCountFrom1601)
{
    EXPECT_EQ(DateTime(1970, 1, 1, 0, 0, 0, 0, 0).GetTicks(), vrn::Ticks1970);
    EXPECT_EQ(DateTime(1601, 1, 1, 0, 0, 0, 0, 0).GetTicks(), 0);
    // One o'clock in zone +60 is midnight UTC, hence the same ticks as the first line.
    EXPECT_EQ(DateTime(1970, 1, 1, 1, 0, 0, 0, 60).GetTicks(), vrn::Ticks1970);
}

TEST(DateTime, Time32ZeroInZone60IsSaturdayOneOClock)
{
    const std::uint32_t zero = 0;
    DateTime point(&zero, 60);
    EXPECT_TRUE(point.HasTicks());
    EXPECT_FALSE(point.HasFields());
    DateTimeFields f = {};
    ASSERT_TRUE(point.GetFields(f));
    EXPECT_EQ(f.year, 2000);
    EXPECT_EQ(f.month, 1);
    EXPECT_EQ(f.day, 1);
    EXPECT_EQ(f.hour, 1);
    EXPECT_EQ(f.minute, 0);
    EXPECT_EQ(f.second, 0);
    EXPECT_EQ(f.millisecond, 0);
    // Weekdays count from Sunday as 0, so 6 is Saturday.
    EXPECT_EQ(f.dayOfWeek, 6);
}

TEST(DateTime, ZoneDirection)
{
    // Local = UTC + zone: 14:05:09 at +60 is 13:05:09 UTC.
    DateTime berlin(2016, 12, 22, 14, 5, 9, 0, 60);
    std::uint32_t t32 = 0;
    ASSERT_TRUE(berlin.GetTime(&t32));
    EXPECT_EQ(static_cast<time_t>(t32) + vrn::Time32Base, Utc(2016, 12, 22, 13, 5, 9));
    DateTime newYork(&t32, -300);
    DateTimeFields f = {};
    newYork.GetFields(f);
    // 13:05:09 UTC less 300 minutes is 08:05:09.
    EXPECT_EQ(f.hour, 8);
    EXPECT_EQ(f.minute, 5);
    EXPECT_EQ(f.second, 9);
    EXPECT_EQ(f.dayOfWeek, 4);
}

TEST(DateTime, MillisecondsNeverCrossAConversion)
{
    DateTime point(2016, 12, 22, 14, 5, 9, 500, 0);
    // Ticks leave the 500 milliseconds out. They survive only in the fields the point was built
    // with, so a way through Time32 brings back 0.
    EXPECT_EQ(point.GetTicks() % vrn::TicksPerSecond, 0);
    DateTimeFields own = {};
    point.GetFields(own);
    EXPECT_EQ(own.millisecond, 500);
    std::uint32_t t32 = 0;
    point.GetTime(&t32);
    DateTime back(&t32, 0);
    DateTimeFields f = {};
    back.GetFields(f);
    EXPECT_EQ(f.second, 9);
    EXPECT_EQ(f.millisecond, 0);
}

TEST(DateTime, GetTimeBefore2000IsOutOfRange)
{
    std::uint32_t t32 = 0;
    // One second before 2000 yields the out-of-range mark, while the first second of 2000 is the
    // valid value 0.
    DateTime(1999, 12, 31, 23, 59, 59, 0, 0).GetTime(&t32);
    EXPECT_EQ(t32, vrn::Time32OutOfRange);
    DateTime(2000, 1, 1, 0, 0, 0, 0, 0).GetTime(&t32);
    EXPECT_EQ(t32, 0u);
}

TEST(DateTime, DateText)
{
    DateTime point(2016, 12, 22, 14, 5, 9, 0, 0);
    EXPECT_EQ(point.GetDateText(false), "16Dec22");
    EXPECT_EQ(point.GetDateText(true), "16Dec22/14:05:09");
    EXPECT_EQ(DateTime(2003, 2, 3, 4, 0, 7, 0, 0).GetDateText(true), "03Feb03/04:00:07");
    // The year is shown by its last two digits, so 2100 appears as 00.
    EXPECT_EQ(DateTime(2100, 1, 31, 0, 0, 0, 0, 0).GetDateText(false), "00Jan31");
}

TEST(DateTime, DayText)
{
    // 2016-12-22 was a Thursday.
    DateTime thursday(Fields(2016, 12, 22, 4, 14, 5, 9), 0);
    // The colon is there up to 999 days and goes at 1000, so both texts are 14 characters long.
    // The largest count printed as a number is 65534. From 65535 on dashes replace it, with the
    // colon at exactly 65535 and without it above.
    const struct {
        unsigned days;
        const char *text;
    } cases[] = {{0, "Th:16Dec22/0"}, {30, "Th:16Dec22/30"}, {999, "Th:16Dec22/999"},
        {1000, "Th16Dec22/1000"}, {65534, "Th16Dec22/65534"}, {65535, "Th:16Dec22/---"},
        {70000, "Th16Dec22/---"}, {4294967295u, "Th16Dec22/---"}};
    for (const auto &c : cases)
        EXPECT_EQ(thursday.GetDayText(c.days), c.text) << c.days;
}

TEST(DateTime, WeekdayComesFromTicksOnly)
{
    // Components carry weekday 0 until the fields are computed from ticks.
    DateTime components(2016, 12, 22, 14, 5, 9, 0, 0);
    // Weekday 0 selects the first pair of letters in the weekday text, hence Su although the date
    // is a Thursday.
    EXPECT_EQ(components.GetDayText(30), "Su:16Dec22/30");
    std::uint32_t t32 = 0;
    components.GetTime(&t32);
    EXPECT_EQ(DateTime(&t32, 0).GetDayText(30), "Th:16Dec22/30");
    // The fields constructor copies the weekday it is given.
    EXPECT_EQ(DateTime(Fields(2016, 12, 22, 2), 0).GetDayText(5), "Tu:16Dec22/5");
}

TEST(DateTime, MissingWeekdaysLeaveTheWeekdayEmpty)
{
    // 55313 is the catalogue number of the weekday names. Without them only the letters before the
    // colon vanish; the rest of the text stays.
    datetest::WithoutMessages missing({55313});
    EXPECT_EQ(DateTime(Fields(2016, 12, 22, 4), 0).GetDayText(30), ":16Dec22/30");
}

TEST(DateTime, WeekdayOutOfRangeGivesNoWeekday)
{
    // 7 is the first number past Saturday and 65535 the highest the field can hold. The
    // constructor accepts them, unlike a bad month or hour, and the text merely lacks its weekday.
    for (unsigned dayOfWeek : {7u, 8u, 100u, 65535u}) {
        DateTime point(Fields(2016, 12, 22, dayOfWeek), 0);
        EXPECT_EQ(point.GetDayText(30), ":16Dec22/30") << dayOfWeek;
    }
}

TEST(DateTime, CheckDateAndTime)
{
    EXPECT_EQ(InvalidText([] { DateTime::CheckDate(2016, 2, 30); }), "2016-2-30");
    EXPECT_EQ(InvalidText([] { DateTime::CheckDate(2016, 2, 29); }), "(none)");
    EXPECT_EQ(InvalidText([] { DateTime::CheckDate(2015, 2, 29); }), "2015-2-29");
    EXPECT_EQ(InvalidText([] { DateTime::CheckDate(2016, 13, 1); }), "2016-13-1");
    EXPECT_EQ(InvalidText([] { DateTime::CheckDate(2016, 0, 1); }), "2016-0-1");
    EXPECT_EQ(InvalidText([] { DateTime::CheckDate(2016, 4, 0); }), "2016-4-0");
    // A century is a leap year only when 400 divides it: 2000 has a 29 February, 1900 has not.
    EXPECT_EQ(InvalidText([] { DateTime::CheckDate(2000, 2, 29); }), "(none)");
    EXPECT_EQ(InvalidText([] { DateTime::CheckDate(1900, 2, 29); }), "1900-2-29");
    EXPECT_EQ(InvalidText([] { DateTime::CheckTime(24, 0, 0, 0); }), "24:00:00.000");
    EXPECT_EQ(InvalidText([] { DateTime::CheckTime(23, 59, 59, 999); }), "(none)");
    EXPECT_EQ(InvalidText([] { DateTime::CheckTime(7, 5, 60, 0); }), "7:05:60.000");
    EXPECT_EQ(InvalidText([] { DateTime::CheckTime(0, 60, 0, 0); }), "0:60:00.000");
    // Minutes and seconds are padded to two digits and milliseconds to three, but the hour is not
    // padded. A value that is too large is printed in full, as in 1000 here.
    EXPECT_EQ(InvalidText([] { DateTime::CheckTime(1, 2, 3, 1000); }), "1:02:03.1000");
}

TEST(DateTime, ValuesNoDateCanHoldAreRefused)
{
    EXPECT_EQ(InvalidText([] { DateTime::CheckDate(INT_MIN, 1, 1); }), "-2147483648-1-1");
    EXPECT_EQ(InvalidText([] { DateTime::CheckDate(2016, INT_MIN, 1); }), "2016--2147483648-1");
    EXPECT_EQ(InvalidText([] { DateTime::CheckDate(2016, 1, INT_MIN); }), "2016-1--2147483648");
    EXPECT_EQ(InvalidText([] { DateTime::CheckDate(INT_MAX, INT_MAX, INT_MAX); }),
        "2147483647-2147483647-2147483647");
    // A zone this far back reaches a year before 0, which the fields cannot hold.
    const std::uint32_t t32 = 0;
    DateTime farBack(&t32, INT_MIN);
    DateTimeFields f = {};
    EXPECT_EQ(InvalidText([&] { farBack.GetFields(f); }), "out of range");
    EXPECT_EQ(InvalidText([&] { farBack.GetDateText(false); }), "out of range");
    DateTime farAhead(&t32, INT_MAX);
    farAhead.GetFields(f);
    EXPECT_EQ(f.year, 6083);
}

TEST(DateTime, ConstructorsCheckWhatTheyAreGiven)
{
    EXPECT_EQ(InvalidText([] { DateTime(2016, 2, 30, 0, 0, 0, 0, 0); }), "2016-2-30");
    EXPECT_EQ(InvalidText([] { DateTime(2016, 2, 28, 24, 0, 0, 0, 0); }), "24:00:00.000");
    EXPECT_EQ(InvalidText([] { DateTime(Fields(2016, 13, 1, 0), 0); }), "2016-13-1");
    EXPECT_EQ(InvalidText([] { DateTime(Fields(2016, 1, 1, 0, 7, 5, 60), 0); }), "7:05:60.000");
    // Components are cut to 16 bits before the check.
    EXPECT_EQ(DateTime(65536 + 2016, 12, 22, 0, 0, 0, 0, 0).GetDateText(false), "16Dec22");
}

TEST(DateTime, ExceptionText)
{
    try {
        DateTime::CheckDate(2016, 2, 30);
        FAIL() << "no exception";
    } catch (const vrn::Exception &e) {
        EXPECT_NE(std::string(e.what()).find("Invalid date/time: 2016-2-30."), std::string::npos)
            << e.what();
    }
}

TEST(DateTime, UnsetPointThrows)
{
    DateTime unset(DateTime::Unset, 0);
    EXPECT_FALSE(unset.HasTicks());
    EXPECT_FALSE(unset.HasFields());
    // An unset point raises the same exception 1313 as a bad date, with "not set" as its argument,
    // from each of these three getters.
    EXPECT_EQ(InvalidText([&] { unset.GetDateText(false); }), "not set");
    EXPECT_EQ(InvalidText([&] {
        std::uint32_t t32 = 0;
        unset.GetTime(&t32);
    }),
        "not set");
    DateTimeFields f = {};
    EXPECT_EQ(InvalidText([&] { unset.GetFields(f); }), "not set");
}

TEST(DateTime, TicksBeyondTheirRangeThrow)
{
    // Year 40000 does not fit 64-bit ticks.
    EXPECT_EQ(InvalidText([] { DateTime(40000, 1, 1, 0, 0, 0, 0, 0).GetTicks(); }), "40000-1-1");
    // Year 30000 can still be built and printed; its last two digits are 00.
    EXPECT_EQ(DateTime(30000, 1, 1, 0, 0, 0, 0, 0).GetDateText(false), "00Jan01");
}

TEST(DateTime, Assignment)
{
    const std::uint32_t t32 = 1000;
    DateTime fromTicks(&t32, 120);
    DateTime target(2016, 12, 22, 14, 5, 9, 0, 0);
    target = fromTicks;
    EXPECT_TRUE(target.HasTicks());
    // The target's own fields must go. If they stayed beside the new ticks, the text could still
    // show the date in 2016.
    EXPECT_FALSE(target.HasFields());
    EXPECT_EQ(target.GetZone(), 120);
    // 1000 seconds are 16 minutes and 40 seconds, and zone 120 adds two hours.
    EXPECT_EQ(target.GetDateText(true), "00Jan01/02:16:40");
    // Assigning a point to itself must not clear it before it is copied.
    target = target;
    EXPECT_EQ(target.GetDateText(true), "00Jan01/02:16:40");
    DateTime unset(DateTime::Unset, 5);
    target = unset;
    EXPECT_FALSE(target.HasTicks());
    EXPECT_FALSE(target.HasFields());
    // An unset source clears the point, but its zone is still taken over.
    EXPECT_EQ(target.GetZone(), 5);
}

} // namespace
