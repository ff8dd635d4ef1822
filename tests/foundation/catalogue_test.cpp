// The built-in English catalogue: every row with its exact text, the gaps kept.
#include <vrn>
#include <vrn/devicemessages.h>

#include <gtest/gtest.h>

#include <set>

using vrn::StringBase;

namespace {

// The built-in texts are compared with a table of numbers and literal texts, in both directions.
// Going forward, each row must load through vrn::LoadMessageText with exactly its text; going
// backward, numbers near the rows that the table lacks must fail to load. A message added to the
// catalogue within the scanned ranges therefore needs a row here as well. The order of the rows
// does not matter, and placeholders such as %1 are compared unfilled. Further tests hold what the
// table cannot: reserved gaps, the two rights lines and pairs that share a text.
struct Row {
    int number;
    const char *text;
};

// The texts exactly as users see them (the rights lines are checked apart).
const Row expected[] = {
    {1001, "file %1 not found"},
    {1002, "folder not found: %1"},
    {1003, "file %1 cannot be opened"},
    {1004, "file %1 cannot be created"},
    {1005, "file %1 cannot be closed"},
    {1006, "temporary file cannot be created"},
    {1007, "temporary file cannot be renamed to %1"},
    {1008, "file %1 cannot be deleted for update"},
    {1009, "cannot read from file %1"},
    {1010, "cannot write to file %1"},
    {1011, "disk %1 is full"},
    {1012, "too many opened files"},
    {1013, "access to %1 denied"},
    {1014, "no more RAM available"},
    {1015, "invalid drive: %1"},
    {1016, "bad file/folder: %1"},
    {1017, "disk %1 is write-protected"},
    {1018, "disk %1 cannot be selected"},
    {1019, "data on disk %1 cannot be sought"},
    {1020, "disk %1 has invalid format"},
    {1021, "invalid disk change in %1"},
    {1022, "file %1 is locked"},
    {1024, "no setting of environment variable %1"},
    {1025, "bad specification in environment variable %1: %2"},
    {1029, "file %1 already exists"},
    {1030, "line too long"},
    {1031, "file is corrupt%1"},
    {1033, "bad contents in text file%1"},
    {1034, "file has bad header%1"},
    {1035, "file has wrong CRC value%1"},
    {1036, "file is of wrong file type%1"},
    {1037, "file is packed"},
    {1038, "remote computer access not supported"},
    {1039, "folder %1 cannot be created"},
    {1040, "folder %1 cannot be removed"},
    {1100, "too many relocation entries in file"},
    {1101, "file is DOS-high-load program"},
    {1102, "file is no valid executable file"},
    {1103, "file is OS/2 or Windows program"},
    {1104, "file structure is too complex"},
    {1105, "file is OS/2 or Windows map"},
    {1113, "file has version %1. Required version is %2 or higher"},
    {1114, "file has bad version %1"},
    {1115, "file not initialized"},
    {1116, "%1: no access to service manager (system error %2)"},
    {1117, "%1 is not installed"},
    {1118, "no access to %1 (system error %2)"},
    {1119, "%1 is busy (system error %2)"},
    {1120, "%1 cannot be installed (system error %2)"},
    {1121, "%1 cannot be removed (system error %2)"},
    {1122, "%1 cannot be started (system error %2)"},
    {1123, "%1 cannot be stopped (system error %2)"},
    {1124, "registry for %1 cannot be accessed (system error %2)"},
    {1125, "registry parameter setting for %1 cannot be accessed (system error %2)"},
    {1126, "\"%3\" in registry for %1 cannot be changed (system error %2)"},
    {1127, "version of %1 is unknown"},
    {1128, "%1 has wrong version %3"},
    {1129, "%1 needs client version %3"},
    {1130, "no user rights to manage %1 (system error %2)"},
    {1131, "language module contains invalid version information"},
    {1132, "language module contains %1 as internal name"},
    {1133, "language module has wrong version %1 (%2 required)"},
    {1134, "event log for %1 cannot be accessed (system error %2)"},
    {1135, "%1 cannot be paused (system error %2)"},
    {1136, "%1 cannot be continued (system error %2)"},
    {1137, "%1 is not started"},
    {1138, "%1 cannot be installed: file %3 not found"},
    {1139, "%1 is busy (status change pending)"},
    {1140, "no access to \"%1\" in registration (%2)"},
    {1141, "\"%1\" in registration not found (%2)"},
    {1142, "\"%1\" in registration has bad data (%2)"},
    {1143, "\"%1\" in registration is out of range (%2)"},
    {1144, "\"%1\" in registration not found"},
    {1145, "item cannot be accessed (system error %1)"},
    {1146, "item contains bad data \"%1\""},
    {1147, "item not found"},
    {1150, "type of install file differs from installed file"},
    {1151, "language of install file differs from installed file"},
    {1152, "installed file is newer than install file"},
    {1215, "file has no valid segment table"},
    {1216, "file has no valid symbol table"},
    {1305, "no network system available"},
    {1306, "network server not found: %1"},
    {1308, "network not ready"},
    {1309, "network communication error (%1)"},
    {1312, "System error %1%2"},
    {1313, "Invalid date/time: %1"},
    {2001, "invalid option"},
    {2002, "bad argument in option"},
    {2003, "missing argument in option"},
    {2005, "value %1 out of range"},
    {2006, "no end of string %1"},
    {2007, "string too long"},
    {2010, "symbol %1 undefined"},
    {2011, "symbol %1 in different segments defined"},
    {2012, "symbol %1 has invalid type"},
    {2013, "value may not be a symbol: %1"},
    {2015, "data specification too long"},
    {2019, "file specification expected: %1"},
    {2020, "decimal number expected: %1"},
    {2021, "number expected: %1"},
    {2022, "end of input line expected: %1"},
    {2023, "bad specification: %1"},
    {2024, "missing specification"},
    {2025, "specification is ambiguous: %1"},
    {2026, "multiple specification: %1"},
    {2027, "invalid option for %1 mode"},
    {2100, "disk only permitted in first file specification: %1"},
    {2101, "folder only permitted in first file specification: %1"},
    {2102, "options only permitted after first file specification: %1"},
    {4003, "file has EXE header"},
    {4004, "file is packed"},
    {1200, "port not available for Selvane"},
    {1201, "physical error in Tokkel (%1)"},
    {1202, "communication error with Tokkel (%1)"},
    {1203, "Tokkel not initialized"},
    {1204, "Tokkel with bad version"},
    {1210, "Tokkel port is used by another process"},
    {1212, "no Tokkel connected"},
    {1214, "only %1 Tokkel%2 connected"},
    {1219, "%1 not supported by Tokkel with version %2"},
    {1220, "Tokkel entry is empty"},
    {1222, "Tokkel entry is not available"},
    {1225, "selected Tokkel entry cannot be used"},
    {1228, "no access to Tokkel driver"},
    {1232, "Tokkel driver with version %1 or higher required"},
    {2200, "bad Tokkel entry specified: %1"},
    {2203, "several Tokkeles found and no index specified"},
    {4008, "port not available for Selvane"},
    {4009, "Tokkel with bad version"},
    {4011, "no Tokkel connected"},
    {51200, "port"},
    {51201, "box"},
    {51202, "entry"},
    {55296, "Undocumented/internal (%1)"},
    {55297, "error"},
    {55298, "warning"},
    {55299, "fatal error"},
    {55312, "JanFebMarAprMayJunJulAugSepOctNovDec"},
    {55313, "SuMoTuWeThFrSa"},
    {55314, "Version %1 of %2"},
    {55315, "Level"},
    {55316, "Concept"},
    {55317, "Alpha"},
    {55318, "Beta"},
    {55319, "Gamma"},
    {55320, "Build"},
    {55321, "%2/%3/%1"},
    {55330, "What's This?"},
    {55336, "file \"%1\""},
    {55344, "\"%1\" service (%2)"},
    {55345, "\"%1\" driver (%2)"},
    {55360, "file \"%1\", topic [%2]"},
    {55361, "file \"%1\", topic [%2], value \"%3\""},
    {55376, "%1: aborted by user"},
    {55377, "[Press any key to continue]"},
    {55378, "undocumented"},
    {57088, "Language Module %1"},
    {57089, "Module ignored. Embedded English language is used."},
};

} // namespace

// The checks are EXPECT and print the row number, so one run lists every differing row instead of
// stopping at the first.
TEST(Catalogue, EveryRowHasItsExactText)
{
    for (const Row &row : expected) {
        // A new string for each row keeps a failed load from being compared with the text of the
        // row before it.
        StringBase<char> text;
        EXPECT_TRUE(vrn::LoadMessageText("vrn", row.number, false, text)) << row.number;
        EXPECT_EQ(text, row.text) << row.number;
    }
}

// This is the reverse of the row test: it walks whole number ranges and expects a failure wherever
// the table has no row. A text added to the catalogue but not to the table is caught here.
TEST(Catalogue, NumbersWithoutARowStayUnknown)
{
    // The two rights lines exist but have no row in the table. Without them in the set, the scan
    // from 55290 to 55399 would report both as unexpected texts.
    std::set<int> known = {55328, 55329};
    for (const Row &row : expected)
        known.insert(row.number);
    // The end of each range is exclusive, so {990, 1400} covers 990 to 1399. Together the six
    // ranges hold 1070 numbers and enclose every row of the table, with some numbers to spare on
    // both sides: 57080 to 57087 and 57090 to 57099 surround the rows 57088 and 57089. A row in a
    // new number block needs a range of its own here, or its neighbours go unchecked.
    const int ranges[][2] = {
        {990, 1400}, {1990, 2300}, {3990, 4100}, {51190, 51300}, {55290, 55400}, {57080, 57100}};
    for (const auto &range : ranges)
        for (int number = range[0]; number < range[1]; ++number) {
            if (known.count(number))
                continue;
            // The text starts with a marker, because a failed load must leave the caller's string
            // as it was. An empty start could not show whether the string had been cleared.
            StringBase<char> text("kept");
            EXPECT_FALSE(vrn::LoadMessageText("vrn", number, false, text)) << number;
            EXPECT_EQ(text, "kept") << number;
        }
}

// These numbers also lie in the ranges scanned above, but here they are written out independently
// of the table. If 1023 were given a text in the catalogue and a row in the table, the scan would
// accept it and this test would still fail.
TEST(Catalogue, GapsStayGaps)
{
    // Several of these mark the edges of a hole: 1106 and 1112 lie between the rows 1105 and 1113,
    // 1153 and 1199 between 1152 and 1200. Others directly follow the last row of a run, such as
    // 55322, 55379 and 57090.
    const int gaps[] = {1000, 2000, 4000, 1023, 1026, 1027, 1028, 1032, 1106, 1112, 1148, 1149,
        1153, 1199, 1205, 1211, 1213, 1307, 1310, 2004, 55322, 55379, 57090};
    for (int number : gaps) {
        StringBase<char> text("kept");
        EXPECT_FALSE(vrn::LoadMessageText("vrn", number, false, text)) << number;
        EXPECT_EQ(text, "kept");
    }
}

// The rights lines are checked after formatting, since the years are arguments and not part of the
// stored text.
TEST(Catalogue, RightsLinesCarryTheirYears)
{
    StringBase<char> one, two;
    // ASSERT ends the test when a line is missing; otherwise an empty text would go into Format
    // and cause a second, misleading failure.
    ASSERT_TRUE(vrn::LoadMessageText("vrn", 55328, false, one));
    ASSERT_TRUE(vrn::LoadMessageText("vrn", 55329, false, two));
    EXPECT_EQ(vrn::StringOld().Format(one.c_str(), "2016"), "Copyright (C) 2016");
    // The second line takes two years, the first year before the last, so exchanged placeholders
    // would show as 2016-2006.
    EXPECT_EQ(vrn::StringOld().Format(two.c_str(), "2006", "2016"), "Copyright (C) 2006-2016");
}

// The row test alone would accept a new wording for 1212 if its row were changed too. This test
// then fails until 4011 gets the same wording, which keeps both numbers of a pair in step.
TEST(Catalogue, WarningsShareTheTextsOfTheirFatalErrors)
{
    const int pairs[][2] = {{1200, 4008}, {1204, 4009}, {1212, 4011}, {1037, 4004}};
    for (const auto &pair : pairs) {
        StringBase<char> fatal, warning;
        // Both loads have to be asserted. A failed load leaves its string unchanged, so two
        // missing texts would both be empty and compare as equal.
        ASSERT_TRUE(vrn::LoadMessageText("vrn", pair[0], false, fatal));
        ASSERT_TRUE(vrn::LoadMessageText("vrn", pair[1], false, warning));
        EXPECT_EQ(fatal, warning);
    }
}
