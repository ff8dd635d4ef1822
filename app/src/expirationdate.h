// The packed expiration date of an entry as a date and a count of days left.
#ifndef PARVEX_EXPIRATIONDATE_H
#define PARVEX_EXPIRATIONDATE_H

#include <cstdint>
#include <memory>

#include <vrn>

class ExpirationDate {
public:
    ExpirationDate() = default;
    ExpirationDate(const ExpirationDate &) = delete;
    ExpirationDate &operator=(const ExpirationDate &) = delete;

    // Bits 0-7 day, 8-15 month, 16-27 year; never fails.
    void SetPacked(std::uint32_t packed);
    vrn::StringBase<char> Text() const;
    int Days() const { return days; }

private:
    std::unique_ptr<vrn::DateTime> date;
    int days = 0;
};

// 0 = Sunday to 6 = Saturday in the Gregorian calendar; 0 for no valid date.
int DayOfWeek(int year, int month, int day);

#endif
