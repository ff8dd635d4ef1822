// Version texts built from the built-in catalogue.
#include <gtest/gtest.h>

#include <string>

#include <vrn>

#include "date_helpers.h"

namespace {

using datetest::WithoutMessages;
using vrn::VersionInfo;

TEST(VersionInfo, AboutDialogRelease)
{
    VersionInfo info(6, 40, 2402, 500, 16, 12, 22, 6);
    EXPECT_EQ(info.version, "6.40");
    EXPECT_EQ(info.versionBuild, "6.40 (Build2402)");
    EXPECT_EQ(info.versionDate, "Version 6.40 of Dec/22/2016");
    EXPECT_EQ(info.versionDateBuild, "Version 6.40 of Dec/22/2016 (Build 2402)");
    EXPECT_EQ(info.rights, "Copyright (C) 2006-2016 Selvane");
}

TEST(VersionInfo, NoDate)
{
    VersionInfo info(2, 41, 0, 501, 0, 0, 0, 0);
    EXPECT_EQ(info.version, "2.41a");
    EXPECT_EQ(info.versionBuild, "2.41a");
    EXPECT_EQ(info.versionDate, "2.41a");
    EXPECT_EQ(info.versionDateBuild, "2.41a");
    EXPECT_EQ(info.rights, "");
    // A month that is not positive means no date at all, even with year and day given: the rights
    // line goes too, and versionDateBuild falls back to the form of versionBuild.
    VersionInfo built(6, 40, 7, 500, 16, -3, 22, 6);
    EXPECT_EQ(built.versionDate, "6.40");
    EXPECT_EQ(built.versionDateBuild, "6.40 (Build7)");
    EXPECT_EQ(built.rights, "");
    // Month 65536 is 0 when taken as 16 bits.
    EXPECT_EQ(VersionInfo(6, 40, 0, 500, 16, 65536, 22, 6).versionDate, "6.40");
}

TEST(VersionInfo, BuildZeroAndOneYearRights)
{
    // Build 0 is dropped from versionBuild but still printed beside a date. Equal first and last
    // years shrink to one.
    VersionInfo info(6, 40, 0, 500, 16, 12, 22, 16);
    EXPECT_EQ(info.versionBuild, "6.40");
    EXPECT_EQ(info.versionDateBuild, "Version 6.40 of Dec/22/2016 (Build 0)");
    EXPECT_EQ(info.rights, "Copyright (C) 2016 Selvane");
}

TEST(VersionInfo, ShortVersion)
{
    // The hundreds of the level pick the stage and the rest is its number: 205 is Beta, level 5.
    // From 501 to 526 a letter a to z follows instead; 0, negative levels, 400, 500 and 527 add
    // nothing.
    const struct {
        int major, minor, level;
        const char *text;
    } cases[] = {
        {6, 5, 500, "6.05"},
        {6, 123, 0, "6.123"},
        {6, 40, 205, "6.40Beta (Level 5)"},
        {6, 40, 100, "6.40Alpha (Level 0)"},
        {6, 40, 1, "6.40Concept (Level 1)"},
        {6, 40, 99, "6.40Concept (Level 99)"},
        {6, 40, 399, "6.40Gamma (Level 99)"},
        {6, 40, 400, "6.40"},
        {6, 40, 500, "6.40"},
        {6, 40, 501, "6.40a"},
        {6, 40, 526, "6.40z"},
        {6, 40, 527, "6.40"},
        {6, 40, -1, "6.40"},
    };
    for (const auto &c : cases) {
        VersionInfo info(c.major, c.minor, 0, c.level, 0, 0, 0, 0);
        EXPECT_EQ(info.version, c.text) << c.level;
        EXPECT_EQ(info.versionDate, c.text) << c.level;
    }
}

TEST(VersionInfo, Years)
{
    EXPECT_EQ(VersionInfo(1, 0, 0, 0, 99, 1, 2, 99).versionDate, "Version 1.00 of Jan/02/2099");
    EXPECT_EQ(VersionInfo(1, 0, 0, 0, 100, 1, 2, 100).versionDate, "Version 1.00 of Jan/02/100");
    EXPECT_EQ(VersionInfo(1, 0, 0, 0, 2016, 1, 2, 2016).rights, "Copyright (C) 2016 Selvane");
    // A two-digit first year turns at 70: 69 becomes 2069 and 70 becomes 1970. The year of the
    // date has no such turn, as 99 gives 2099 above.
    EXPECT_EQ(VersionInfo(1, 0, 0, 0, 16, 1, 2, 69).rights, "Copyright (C) 2069-2016 Selvane");
    EXPECT_EQ(VersionInfo(1, 0, 0, 0, 16, 1, 2, 70).rights, "Copyright (C) 1970-2016 Selvane");
    EXPECT_EQ(VersionInfo(1, 0, 0, 0, 16, 1, 2, 1999).rights, "Copyright (C) 1999-2016 Selvane");
}

TEST(VersionInfo, MonthAndDay)
{
    EXPECT_EQ(VersionInfo(6, 40, 0, 500, 16, 1, 5, 6).versionDate, "Version 6.40 of Jan/05/2016");
    EXPECT_EQ(VersionInfo(6, 40, 0, 500, 16, 13, 22, 6).versionDate, "Version 6.40 of /22/2016");
    // Any month past December has no name instead of ending the program.
    for (int month : {14, 100, 32767})
        EXPECT_EQ(
            VersionInfo(6, 40, 0, 500, 16, month, 22, 6).versionDate, "Version 6.40 of /22/2016")
            << month;
    // Day 65541 is 5 when taken as 16 bits.
    EXPECT_EQ(
        VersionInfo(6, 40, 0, 500, 16, 2, 65541, 6).versionDate, "Version 6.40 of Feb/05/2016");
}

TEST(VersionInfo, MissingMessagesLeaveTheirPartsEmpty)
{
    {
        // Without these two messages the date falls back to year-month-day in digits, where month
        // 14 needs no name and is printed as it is.
        WithoutMessages missing({55312, 55321});
        EXPECT_EQ(
            VersionInfo(6, 40, 0, 500, 16, 12, 22, 6).versionDate, "Version 6.40 of 2016-12-22");
        EXPECT_EQ(
            VersionInfo(6, 40, 0, 500, 16, 14, 2, 6).versionDate, "Version 6.40 of 2016-14-02");
    }
    {
        // Only the words vanish; numbers and brackets around them stay. versionDate becomes empty,
        // so versionDateBuild is left with just its build part.
        WithoutMessages missing({55314, 55318, 55320});
        VersionInfo info(6, 40, 2402, 205, 16, 12, 22, 16);
        EXPECT_EQ(info.version, "6.40 (Level 5)");
        EXPECT_EQ(info.versionBuild, "6.40 (Level 5) (2402)");
        EXPECT_EQ(info.versionDate, "");
        EXPECT_EQ(info.versionDateBuild, " ( 2402)");
    }
    // Both scopes have closed, so the full wording must be back.
    EXPECT_EQ(VersionInfo(6, 40, 0, 500, 16, 12, 22, 6).versionDate, "Version 6.40 of Dec/22/2016");
}

} // namespace
