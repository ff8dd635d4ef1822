// Display texts of a release.
#include "vrn/version_info.h"

#include <cstdint>
#include <cstdio>

namespace vrn {

namespace {

// Builds the display texts of a release from its numbers and from words looked up by message
// number. The constructor first calls SetVersion for the plain and build texts, then adds the date
// forms and the rights line. A word that fails to load comes back empty, which the constructor
// replaces with a built-in form for the month and the date pattern.
StringBase<char> Word(int number)
{
    StringBase<char> text;
    if (!LoadMessageText(StringBase<char>("vrn"), number, true, text))
        text.clear();
    return text;
}

StringBase<char> Decimal(int value, int minimumDigits = 1)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*d", minimumDigits, value);
    return StringBase<char>(buffer);
}

} // namespace

VersionInfo::VersionInfo(
    int major, int minor, int build, int level, int year, int month, int day, int firstYear)
{
    SetVersion(major, minor, build, level);
    const int month16 = static_cast<std::int16_t>(month);
    const int day16 = static_cast<std::int16_t>(day);
    // Without a month there is no date to show, so the dated texts repeat the plain ones and the
    // rights line is not built.
    if (month16 < 1) {
        versionDate = version;
        versionDateBuild = versionBuild;
        return;
    }
    const int buildYear = year > 99 ? year : year + 2000;
    int first = firstYear;
    // Two-digit first years pivot at 70: 69 becomes 2069, 70 becomes 1970, and 100 or more stays
    // as given.
    if (firstYear <= 69)
        first += 2000;
    else if (firstYear <= 99)
        first += 1900;

    StringBase<char> monthText;
    const StringBase<char> months = Word(55312);
    if (months.empty()) {
        monthText = Decimal(month16);
    } else if (month16 <= 12) {
        // A month past December has no name; no slice leaves the text.
        const std::size_t position = 3u * static_cast<std::size_t>(month16 - 1);
        // Month names sit back to back, three characters each, so December starts at 33; a list
        // too short for the month leaves the text empty.
        if (position < months.size())
            monthText.assign(months, position, 3);
    }
    const StringBase<char> dayText = Decimal(day16, 2);
    const StringBase<char> yearText = Decimal(buildYear);

    StringBase<char> pattern = Word(55321);
    if (pattern.empty())
        pattern = "%1-%2-%3";
    StringOld date;
    date.Format(pattern.c_str(), yearText.c_str(), monthText.c_str(), dayText.c_str());

    StringOld withDate;
    withDate.Format(Word(55314).c_str(), version.c_str(), date.c_str());
    versionDate = withDate;

    versionDateBuild = versionDate;
    versionDateBuild.append(" (");
    versionDateBuild.append(Word(55320));
    versionDateBuild.append(" ");
    versionDateBuild.append(Decimal(build));
    versionDateBuild.append(")");

    StringOld line;
    if (first == buildYear)
        line.Format(Word(55328).c_str(), yearText.c_str());
    else
        line.Format(Word(55329).c_str(), Decimal(first).c_str(), yearText.c_str());
    rights = line;
    rights.append(" ");
    rights.append(RightsHolder);
}

VersionInfo::~VersionInfo() = default;

void VersionInfo::SetVersion(int major, int minor, int build, int level)
{
    StringBase<char> text = Decimal(major);
    text.append(".");
    text.append(Decimal(minor, 2));
    // The hundreds pick the word and the rest is the level: 205 gives word 55318 and level 5.
    if (level >= 1 && level <= 399) {
        text.append(Word(55316 + level / 100));
        text.append(" (");
        text.append(Word(55315));
        text.append(" ");
        text.append(Decimal(level % 100));
        text.append(")");
    } else if (level >= 501 && level <= 526) {
        // 501 gives "a" and 526 gives "z"; 500 falls in neither range and adds nothing.
        text.push_back(static_cast<char>('a' + (level - 501)));
    }
    version = text;
    versionBuild = text;
    if (build != 0) {
        versionBuild.append(" (");
        versionBuild.append(Word(55320));
        versionBuild.append(Decimal(build));
        versionBuild.append(")");
    }
}

} // namespace vrn
