// vrn::DateTime: a point in time as ticks since 1601 and as broken-down
// fields in a zone; the library's 32-bit times (seconds since 2000).
#ifndef VRN_DATE_TIME_H
#define VRN_DATE_TIME_H

#include <cstdint>
#include <ctime>

#include "vrn/core.h"

namespace vrn {

// 100-nanosecond ticks of 1970-01-01 00:00 UTC, counted from 1601-01-01.
constexpr std::int64_t Ticks1970 = 116444736000000000LL;
constexpr std::int64_t TicksPerSecond = 10000000LL;
constexpr std::int64_t TicksPerMinute = 600000000LL;

// Base of 32-bit times: 2000-01-01 00:00:00 UTC in seconds since 1970.
// A constant, so no static initialiser can read it before it is set.
constexpr std::uint32_t Time32Base = 946684800u;
// What a point outside the 32-bit range becomes.
constexpr std::uint32_t Time32OutOfRange = 0xFFFFFFFEu;
// Converts back to the base itself.
constexpr std::uint32_t Time32Unset = 0xFFFFFFFFu;

// The zone "not known yet": constructors replace it by the local zone.
constexpr int LocalZone = -999;

// Message raised for every invalid date, time or unset point.
constexpr int InvalidDateTimeMessage = 1313;

// Tag of the date and time initialiser AutoInit<DateTimeInit>: its object, a
// point that is not set, fixes the local zone offset at start-up.
struct DateTimeInit;
class DateTime;
template<> struct AutoInitObject<DateTimeInit> {
    typedef DateTime Type;
};

struct DateTimeFields {
    std::uint16_t year;        // full year, 2016
    std::uint16_t month;       // 1 to 12
    std::uint16_t dayOfWeek;   // 0 Sunday to 6 Saturday
    std::uint16_t day;         // 1 to 31
    std::uint16_t hour;        // 0 to 23
    std::uint16_t minute;      // 0 to 59
    std::uint16_t second;      // 0 to 59
    std::uint16_t millisecond; // 0 to 999
};

class DateTime {
public:
    // Tag of the constructor that makes a point holding neither form.
    enum UnsetTag {
        Unset
    };

    // The current time, in the local zone.
    DateTime();
    // The fields as given (day of week included), in zone.
    DateTime(const DateTimeFields &fields, int zone);
    // Components, each taken as 16 bits; the day of week is 0.
    DateTime(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
        unsigned second, unsigned millisecond, int zone);
    // The point of a 32-bit time, shown in zone.
    DateTime(const std::uint32_t *time32, int zone);
    // A point that is not set (neither ticks nor fields).
    DateTime(UnsetTag, int zone);
    DateTime(const DateTime &other) = default;
    ~DateTime();

    DateTime &operator=(const DateTime &other);

    void UpdateFields();
    void UpdateTicks();
    bool GetFields(DateTimeFields &out);
    bool GetTime(std::uint32_t *out);
    int GetLocalZone() const;

    static void CheckDate(int year, int month, int day);
    static void CheckTime(unsigned hour, unsigned minute, unsigned second, unsigned millisecond);

    // 16Dec22, with withTime 16Dec22/14:05:09.
    StringBase<char> GetDateText(bool withTime);
    // Weekday, ":" for short counts, the date, "/" and the day count: Th:16Dec22/30.
    StringBase<char> GetDayText(unsigned days);

    // Read access for callers that need the raw state.
    int GetZone() const { return zone; }
    bool HasTicks() const { return ticksValid; }
    bool HasFields() const { return fieldsValid; }
    std::int64_t GetTicks()
    {
        UpdateTicks();
        return ticks;
    }

private:
    friend class AutoInit<DateTimeInit>;

    void SetComponents(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
        unsigned second, unsigned millisecond, int zone);

    bool ticksValid = false;
    bool fieldsValid = false;
    int zone = 0;
    std::int64_t ticks = 0;
    DateTimeFields fields = {};
};

// 32-bit times.
std::uint32_t *GetTime32(std::uint32_t *out);
std::uint64_t GetTime32Ms();
void Time32ToTime(const std::uint32_t *time32, time_t *out);
void TimeToTime32(std::uint32_t *out, const time_t *t);
void SetTime32(std::uint32_t *time32, std::uint32_t value);

template<> void AutoInit<DateTimeInit>::Init();
template<> void AutoInit<DateTimeInit>::Exit();

} // namespace vrn

#endif
