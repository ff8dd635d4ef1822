// Points in time: ticks and fields, zones, 32-bit times and the date texts.
#include "vrn/date_time.h"

#include <sys/time.h>

#include <climits>
#include <cstdio>

#include "vrn/exception.h"

// With a 32-bit time_t, 32-bit times past 2038 and every date from 2038 on
// would be lost (the i386 build asks for 64 bits).
static_assert(sizeof(time_t) >= 8, "time_t must be 64-bit");

namespace vrn {

namespace {

// The local zone's standard offset in minutes east of UTC, fixed on first use.
int gLocalZone = LocalZone;
bool gLocalZoneComputed = false;

const char *const kMonthNames[12] = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Callers rely on this not returning: after the call, UpdateFields and UpdateTicks go straight on
// with a value that is good only if nothing was thrown.
[[noreturn]] void ThrowInvalid(const StringBase<char> &what)
{
    throw Exception(InvalidDateTimeMessage, what, StringBase<char>::Empty(),
        StringBase<char>::Empty(), StringBase<char>::Empty());
}

StringBase<char> Printed(
    const char *pattern, long long a, long long b = 0, long long c = 0, long long d = 0)
{
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, pattern, a, b, c, d);
    return StringBase<char>(buffer);
}

// The standard offset: taken from a day of 2000 on which the zone keeps
// standard time (January in the north, July in the south), so that a
// southern zone's summer offset is not mistaken for its base.
int ComputeStandardOffset()
{
    long firstOffset = 0;
    bool haveFirst = false;
    for (int month : {0, 6}) {
        struct tm t = {};
        t.tm_year = 100;
        t.tm_mon = month;
        t.tm_mday = 1;
        t.tm_isdst = 0;
        time_t seconds = mktime(&t);
        if (!haveFirst) {
            firstOffset = t.tm_gmtoff;
            haveFirst = true;
        }
        // mktime was told to read the day as standard time; localtime_r tells what the zone really
        // kept at that instant. Sydney reports summer time in January, so the loop goes on to July
        // and returns 36000 / 60 = 600.
        struct tm local = {};
        if (seconds == static_cast<time_t>(-1) || !localtime_r(&seconds, &local))
            continue;
        if (local.tm_isdst == 0)
            return static_cast<int>(local.tm_gmtoff / 60);
    }
    return static_cast<int>(firstOffset / 60);
}

int StandardOffset()
{
    if (!gLocalZoneComputed) {
        gLocalZoneComputed = true;
        gLocalZone = ComputeStandardOffset();
    }
    return gLocalZone;
}

// The fields as a broken-down time, summer time marked off; weekday and
// millisecond play no part.
struct tm BrokenDown(const DateTimeFields &f)
{
    struct tm t = {};
    t.tm_year = f.year - 1900;
    t.tm_mon = f.month - 1;
    t.tm_mday = f.day;
    t.tm_hour = f.hour;
    t.tm_min = f.minute;
    t.tm_sec = f.second;
    t.tm_isdst = 0;
    return t;
}

// Whole seconds since 1970 of a tick count, truncated.
time_t UnixSeconds(std::int64_t ticks)
{
    return static_cast<time_t>((ticks - Ticks1970) / TicksPerSecond);
}

// Base offset, plus an hour when the platform keeps summer time at seconds.
int OffsetAt(time_t seconds, int base)
{
    // With base 60 a point in summer gives 120. A time that localtime_r cannot convert counts as
    // standard time.
    struct tm local = {};
    if (!localtime_r(&seconds, &local))
        return base;
    return local.tm_isdst > 0 ? base + 60 : base;
}

} // namespace

// Builds the point from UTC fields with zone 0, then turns it into local time by way of the ticks.
// When the local offset is 0 the fields are already right, and the ticks are left to be computed
// on demand.
DateTime::DateTime()
{
    struct timeval now = {};
    gettimeofday(&now, nullptr);
    time_t seconds = now.tv_sec;
    struct tm utc = {};
    gmtime_r(&seconds, &utc);
    const unsigned millisecond = static_cast<unsigned>(now.tv_usec / 1000);
    SetComponents(static_cast<unsigned>(utc.tm_year + 1900), static_cast<unsigned>(utc.tm_mon + 1),
        static_cast<unsigned>(utc.tm_mday), static_cast<unsigned>(utc.tm_hour),
        static_cast<unsigned>(utc.tm_min), static_cast<unsigned>(utc.tm_sec), millisecond, 0);
    // The weekday of the point made, also when the zone below turns out to be UTC.
    fields.dayOfWeek = static_cast<std::uint16_t>(utc.tm_wday);
    // Summer time is judged at the point itself: the UTC fields read as local
    // time would be an hour off for a while around each change of the clocks.
    const int local = OffsetAt(seconds, StandardOffset());
    if (local == 0)
        return;
    // The ticks must be computed while zone is still 0, or UpdateTicks would subtract the local
    // offset from UTC fields. Clearing fieldsValid afterwards makes the next UpdateFields derive
    // local fields from them.
    UpdateTicks();
    zone = local;
    fieldsValid = false;
    // Ticks made from fields hold whole seconds, and UpdateFields sets the millisecond to 0, so
    // the fields are computed at once and the millisecond is put back.
    if (millisecond != 0) {
        UpdateFields();
        fields.millisecond = static_cast<std::uint16_t>(millisecond);
    }
}

// The fields are checked before they are stored; the weekday is taken as given. GetLocalZone reads
// the stored fields, so they must be marked valid before it is called.
DateTime::DateTime(const DateTimeFields &given, int givenZone)
{
    CheckDate(given.year, given.month, given.day);
    CheckTime(given.hour, given.minute, given.second, given.millisecond);
    fields = given;
    fieldsValid = true;
    zone = givenZone;
    if (zone == LocalZone)
        zone = GetLocalZone();
}

DateTime::DateTime(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
    unsigned second, unsigned millisecond, int givenZone)
{
    SetComponents(year, month, day, hour, minute, second, millisecond, givenZone);
    if (zone == LocalZone)
        zone = GetLocalZone();
}

DateTime::DateTime(const std::uint32_t *time32, int givenZone)
{
    time_t seconds = 0;
    Time32ToTime(time32, &seconds);
    ticks = static_cast<std::int64_t>(seconds) * TicksPerSecond + Ticks1970;
    ticksValid = true;
    zone = givenZone;
    if (zone == LocalZone)
        zone = GetLocalZone();
}

// Leaves LocalZone unresolved, unlike the other constructors that take a zone; Init at the end
// builds its object this way and sets the zone itself.
DateTime::DateTime(UnsetTag, int givenZone) : zone(givenZone)
{
}

DateTime::~DateTime() = default;

DateTime &DateTime::operator=(const DateTime &other)
{
    if (this == &other)
        return *this;
    // A form that is not valid in the other object is not copied; the old value stays here, but
    // its flag marks it as unusable.
    ticksValid = other.ticksValid;
    fieldsValid = other.fieldsValid;
    if (other.ticksValid)
        ticks = other.ticks;
    if (other.fieldsValid)
        fields = other.fields;
    zone = other.zone;
    return *this;
}

// Both checks run before the members change, so a rejected date leaves the object as it was.
// LocalZone is stored as it stands, for the calling constructor to resolve. The weekday is left at
// 0.
void DateTime::SetComponents(unsigned year, unsigned month, unsigned day, unsigned hour,
    unsigned minute, unsigned second, unsigned millisecond, int givenZone)
{
    DateTimeFields f = {};
    f.year = static_cast<std::uint16_t>(year);
    f.month = static_cast<std::uint16_t>(month);
    f.day = static_cast<std::uint16_t>(day);
    f.hour = static_cast<std::uint16_t>(hour);
    f.minute = static_cast<std::uint16_t>(minute);
    f.second = static_cast<std::uint16_t>(second);
    f.millisecond = static_cast<std::uint16_t>(millisecond);
    CheckDate(f.year, f.month, f.day);
    CheckTime(f.hour, f.minute, f.second, f.millisecond);
    fields = f;
    fieldsValid = true;
    ticksValid = false;
    zone = givenZone;
}

void DateTime::UpdateFields()
{
    if (fieldsValid)
        return;
    if (!ticksValid)
        ThrowInvalid(StringBase<char>("not set"));
    std::int64_t local = 0;
    if (__builtin_add_overflow(ticks, static_cast<std::int64_t>(zone) * TicksPerMinute, &local))
        ThrowInvalid(StringBase<char>("out of range"));
    const time_t seconds = UnixSeconds(local);
    struct tm t = {};
    // The fields hold the years 0 to 65535; a zone far off reaches beyond.
    if (!gmtime_r(&seconds, &t) || t.tm_year < -1900 || t.tm_year > 0xFFFF - 1900)
        ThrowInvalid(StringBase<char>("out of range"));
    fields.year = static_cast<std::uint16_t>(t.tm_year + 1900);
    fields.month = static_cast<std::uint16_t>(t.tm_mon + 1);
    fields.dayOfWeek = static_cast<std::uint16_t>(t.tm_wday);
    fields.day = static_cast<std::uint16_t>(t.tm_mday);
    fields.hour = static_cast<std::uint16_t>(t.tm_hour);
    fields.minute = static_cast<std::uint16_t>(t.tm_min);
    fields.second = static_cast<std::uint16_t>(t.tm_sec);
    fields.millisecond = 0;
    fieldsValid = true;
}

// The reverse of UpdateFields: timegm reads the fields as if they were UTC, and taking off the
// zone's minutes corrects that. Hour 13 in zone 60 gives noon UTC.
void DateTime::UpdateTicks()
{
    if (ticksValid)
        return;
    if (!fieldsValid)
        ThrowInvalid(StringBase<char>("not set"));
    struct tm t = BrokenDown(fields);
    const std::int64_t seconds = timegm(&t);
    // Years past 30827 do not fit the tick count.
    std::int64_t value = 0;
    if (__builtin_mul_overflow(seconds, TicksPerSecond, &value) ||
        __builtin_add_overflow(value, Ticks1970, &value) ||
        __builtin_sub_overflow(value, static_cast<std::int64_t>(zone) * TicksPerMinute, &value))
        ThrowInvalid(Printed("%lld-%lld-%lld", fields.year, fields.month, fields.day));
    ticks = value;
    ticksValid = true;
}

bool DateTime::GetFields(DateTimeFields &out)
{
    UpdateFields();
    out = fields;
    return true;
}

bool DateTime::GetTime(std::uint32_t *out)
{
    UpdateTicks();
    const time_t seconds = UnixSeconds(ticks);
    TimeToTime32(out, &seconds);
    return true;
}

// Fields are preferred to ticks, and mktime reads them as standard time in the process's zone.
// With neither form set the answer is the standard offset, without a summer hour.
int DateTime::GetLocalZone() const
{
    const int base = StandardOffset();
    if (fieldsValid) {
        struct tm t = BrokenDown(fields);
        const time_t seconds = mktime(&t);
        if (seconds == static_cast<time_t>(-1))
            return base;
        return OffsetAt(seconds, base);
    }
    if (ticksValid) {
        const time_t seconds = UnixSeconds(ticks);
        // The trip through 32-bit time moves a point outside that range to a fixed one, so summer
        // time is then judged there.
        std::uint32_t time32 = 0;
        TimeToTime32(&time32, &seconds);
        time_t back = 0;
        Time32ToTime(&time32, &back);
        return OffsetAt(back, base);
    }
    return base;
}

void DateTime::CheckDate(int year, int month, int day)
{
    // Outside these no broken-down time holds the date as given.
    bool valid = year >= INT_MIN + 1900 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
    if (valid) {
        struct tm t = {};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = 12;
        const time_t seconds = mktime(&t);
        valid = seconds != static_cast<time_t>(-1) && t.tm_year == year - 1900 &&
            t.tm_mon == month - 1 && t.tm_mday == day;
    }
    if (!valid)
        ThrowInvalid(Printed("%lld-%lld-%lld", year, month, day));
}

void DateTime::CheckTime(unsigned hour, unsigned minute, unsigned second, unsigned millisecond)
{
    if (hour > 23 || minute > 59 || second > 59 || millisecond > 999)
        ThrowInvalid(Printed("%lld:%02lld:%02lld.%03lld", hour, minute, second, millisecond));
}

// 7 March 2024 gives 24Mar07, and with the time 09:05 added 24Mar07/09:05:00.
StringBase<char> DateTime::GetDateText(bool withTime)
{
    UpdateFields();
    const char *month =
        fields.month >= 1 && fields.month <= 12 ? kMonthNames[fields.month - 1] : "";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02u%s%02u", static_cast<unsigned>(fields.year % 100),
        month, static_cast<unsigned>(fields.day));
    StringBase<char> text(buffer);
    if (withTime) {
        std::snprintf(buffer, sizeof buffer, "/%02u:%02u:%02u", static_cast<unsigned>(fields.hour),
            static_cast<unsigned>(fields.minute), static_cast<unsigned>(fields.second));
        text.append(buffer);
    }
    return text;
}

// Message 55313 is read as weekday names set end to end, two characters each, so weekday 4 starts
// at position 8. Thursday 7 March 2024 with days 12 gives that name, then :24Mar07/12.
StringBase<char> DateTime::GetDayText(unsigned days)
{
    StringBase<char> names;
    const bool found = LoadMessageText(StringBase<char>("vrn"), 55313, true, names);
    UpdateFields();
    StringBase<char> text;
    // A weekday outside 0 to 6 (fields given by a caller) shows no weekday.
    const std::size_t position = 2u * fields.dayOfWeek;
    if (found && fields.dayOfWeek <= 6 && position < names.size())
        text.append(names, position, 2);
    if (days <= 999 || days == 65535)
        text += ':';
    text.append(GetDateText(false));
    text += '/';
    if (days > 65534)
        text.append("---");
    else
        text += days;
    return text;
}

std::uint32_t *GetTime32(std::uint32_t *out)
{
    const time_t now = time(nullptr);
    *out = static_cast<std::uint32_t>(static_cast<std::uint64_t>(now) - Time32Base);
    return out;
}

std::uint64_t GetTime32Ms()
{
    std::uint32_t now = 0;
    // The result moves in steps of 1000, as the source counts whole seconds. The widening comes
    // before the multiplication, since 32 bits would overflow from 4294968 seconds on.
    return static_cast<std::uint64_t>(*GetTime32(&now)) * 1000u;
}

void Time32ToTime(const std::uint32_t *time32, time_t *out)
{
    if (*time32 == Time32Unset)
        *out = static_cast<time_t>(Time32Base);
    else
        *out = static_cast<time_t>(*time32) + static_cast<time_t>(Time32Base);
}

// Time32Base + 5 gives 5; Time32Base - 1 wraps to the largest 64-bit value and gives
// Time32OutOfRange, as does a point too late.
void TimeToTime32(std::uint32_t *out, const time_t *t)
{
    // Unsigned, so a point before 2000 wraps far beyond the range.
    const std::uint64_t difference = static_cast<std::uint64_t>(*t) - Time32Base;
    *out =
        difference <= Time32OutOfRange ? static_cast<std::uint32_t>(difference) : Time32OutOfRange;
}

void SetTime32(std::uint32_t *time32, std::uint32_t value)
{
    *time32 = value;
}

template<> void AutoInit<DateTimeInit>::Init()
{
    if (object)
        return;
    object = new DateTime(DateTime::Unset, LocalZone);
    // The first call computes the process's offset, so it is fixed from here on.
    object->zone = object->GetLocalZone();
}

// Clearing the pointer lets a later Init build a new object.
template<> void AutoInit<DateTimeInit>::Exit()
{
    delete object;
    object = nullptr;
}

namespace {
const AutoInit<DateTimeInit> dateTimeInit;
} // namespace

} // namespace vrn
