/*
 * Turns the packed date of an entry into a date object and a day count, and gives them out as
 * text. SetPacked must come before Text; it replaces the earlier result and catches the library's
 * exceptions, falling back to a default date and zero days. DayOfWeek supplies the weekday that
 * the date fields ask for.
 */
#include "expirationdate.h"

#include <memory>

int DayOfWeek(int year, int month, int day)
{
    static const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1)
        return 0;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    int last = monthDays[month - 1] + (month == 2 && leap ? 1 : 0);
    if (day > last)
        return 0;
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count as the end of the previous year, so a leap day comes last. 29
    // February 2024: 2023 + 505 - 20 + 5 + 3 + 29 = 2545, and 2545 % 7 = 4, a Thursday.
    if (month < 3)
        --year;
    return (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
}

void ExpirationDate::SetPacked(std::uint32_t packed)
{
    unsigned day = packed & 0xFF;
    unsigned month = (packed >> 8) & 0xFF;
    unsigned year = (packed >> 16) & 0xFFF;
    date.reset();
    days = 0;
    if (year < 1970 || year > 2069) {
        date = std::make_unique<vrn::DateTime>();
        return;
    }
    try {
        vrn::DateTimeFields fields {};
        fields.year = static_cast<std::uint16_t>(year);
        fields.month = static_cast<std::uint16_t>(month);
        fields.dayOfWeek = static_cast<std::uint16_t>(
            DayOfWeek(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)));
        fields.day = static_cast<std::uint16_t>(day);
        auto midnight = std::make_unique<vrn::DateTime>(fields, vrn::LocalZone);
        std::uint32_t then = 0;
        std::uint32_t now = 0;
        midnight->GetTime(&then);
        vrn::GetTime32(&now);
        // Modulo 2^32, then signed: dates past 2068 stay in the future.
        auto diff = static_cast<std::int32_t>(then - now);
        days = diff / 86400 + 1;
        // Handed over only after each step that may throw.
        date = std::move(midnight);
    } catch (const vrn::Exception &) {
        date = std::make_unique<vrn::DateTime>();
        days = 0;
    }
}

vrn::StringBase<char> ExpirationDate::Text() const
{
    if (!date)
        return vrn::StringBase<char>();
    return date->GetDayText(static_cast<unsigned>(days));
}
