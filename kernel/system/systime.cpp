// Clock readings from the toolkit, the date record, system seconds, and dates shown
// in the user's locale through ICU with "Today" and "Yesterday".
#include "ruv/systime.h"

#include <juce_core/juce_core.h>
#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/ustring.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>

#include "ruv/translation.h"

extern "C" {
// Reads the clock, converts between the date record and system seconds, and writes dates as text
// for the user. Conversions go through std::tm, with from_tm and to_tm bridging its different
// counting of years and months. System seconds count wall-clock time from their own epoch, so they
// are turned into dates and back without any zone, while the current date is read in the local
// zone. The formatter asks sysdateformat_relative whether a day name should replace the date, and
// leaves an empty text when a step fails.
__attribute__((weak)) long cocoa_utils_getfirstweekday(void);
}

namespace {

// std::tm counts years from 1900 and months from 0, the record uses the full year and months from
// 1: tm_year 124 with tm_mon 2 is March 2024.
void from_tm(const std::tm &t, int32_t ms, t_datetime *r)
{
    r->year = t.tm_year + 1900;
    r->month = t.tm_mon + 1;
    r->day = t.tm_mday;
    r->hour = t.tm_hour;
    r->minute = t.tm_min;
    r->second = t.tm_sec;
    r->millisecond = ms;
}

// The record's milliseconds have no place in std::tm and are dropped.
std::tm to_tm(const t_datetime *r)
{
    std::tm t{};
    t.tm_year = r->year - 1900;
    t.tm_mon = r->month - 1;
    t.tm_mday = r->day;
    t.tm_hour = r->hour;
    t.tm_min = r->minute;
    t.tm_sec = r->second;
    t.tm_isdst = -1;
    return t;
}

// The Gregorian rule: every fourth year, but not the centuries that 400 does not divide.
bool leap(int32_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// A month outside 1 to 12 gives 31, which also keeps the table index in range.
int32_t days_in_month(int32_t year, int32_t month)
{
    static const int32_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2) return leap(year) ? 29 : 28;
    return month >= 1 && month <= 12 ? days[month - 1] : 31;
}

}  // namespace

uint32_t systime_ms(void)
{
    // A 32-bit millisecond count starts again from 0 after about 49.7 days, so intervals should be
    // taken as unsigned differences.
    return juce::Time::getMillisecondCounter();
}

uint32_t systime_ticks(void)
{
    // 0.06 ticks for each millisecond make 60 a second. The fraction is cut off: 1000 ms give 60
    // ticks, 40 ms give 2.
    return static_cast<uint32_t>(static_cast<double>(systime_ms()) * 0.06);
}

int64_t systime_datetime_milliseconds(void)
{
    return juce::Time::currentTimeMillis();
}

long systime_seconds_behind_utc(void)
{
    // Worked out once, for noon UTC on 31 December 2011, and kept for the whole run, so the result
    // does not move with the date of the call. tm_gmtoff is positive east of Greenwich, hence the
    // sign change: one hour ahead of UTC gives -3600.
    static long behind = [] {
        std::tm day{};
        day.tm_year = 2011 - 1900;
        day.tm_mon = 11;
        day.tm_mday = 31;
        day.tm_hour = 12;
        const std::time_t t = timegm(&day);
        std::tm local{};
        localtime_r(&t, &local);
        return -static_cast<long>(local.tm_gmtoff);
    }();
    return behind;
}

uint64_t systime_seconds(void)
{
    // Subtracting the seconds behind UTC turns UTC into wall-clock time: one hour ahead,
    // subtracting -3600 adds the hour.
    const int64_t utc = systime_datetime_milliseconds() / 1000;
    return static_cast<uint64_t>(utc + static_cast<int64_t>(SYSTIME_EPOCH_OFFSET) -
                                 systime_seconds_behind_utc());
}

void systime_datetime(t_datetime *record)
{
    if (!record) return;
    const int64_t ms = systime_datetime_milliseconds();
    const std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    localtime_r(&t, &local);
    from_tm(local, static_cast<int32_t>(ms % 1000), record);
}

void systime_secondstodate(uint64_t seconds, t_datetime *record)
{
    if (!record) return;
    // System seconds count wall-clock time, so the calendar is read without a zone.
    const std::time_t t =
        static_cast<std::time_t>(static_cast<int64_t>(seconds) - static_cast<int64_t>(SYSTIME_EPOCH_OFFSET));
    std::tm wall{};
    gmtime_r(&t, &wall);
    from_tm(wall, 0, record);
}

// The inverse of systime_secondstodate, apart from milliseconds. timegm carries fields that are
// out of range, so 31 April counts as 1 May. A null record gives 0.
uint64_t systime_datetoseconds(const t_datetime *record)
{
    if (!record) return 0;
    std::tm t = to_tm(record);
    t.tm_isdst = 0;
    return static_cast<uint64_t>(static_cast<int64_t>(timegm(&t)) +
                                 static_cast<int64_t>(SYSTIME_EPOCH_OFFSET));
}

// ---- dates in the user's locale ---------------------------------------------------------

void sysdateformat_adjustfortimezone(t_datetime *record)
{
    if (!record) return;
    std::tm t = to_tm(record);
    // The fields are taken as UTC and rewritten as local time: 23:30 becomes 00:30 of the next day
    // in a zone one hour ahead. Milliseconds come back as 0.
    const std::time_t instant = timegm(&t);
    std::tm local{};
    localtime_r(&instant, &local);
    from_tm(local, 0, record);
}

// Returns 1 for today, -1 for yesterday and 0 for any other day or a null record. The zone shift
// is done on a copy, so the caller's record stays as it was.
long sysdateformat_relative(const t_datetime *record)
{
    if (!record) return 0;
    t_datetime r = *record;
    sysdateformat_adjustfortimezone(&r);
    t_datetime now{};
    systime_datetime(&now);
    // Across a year boundary only one pair can be yesterday, such as 31 December 2023 seen on 1
    // January 2024.
    if (r.year != now.year)
        return now.year == r.year + 1 && now.month == 1 && now.day == 1 && r.month == 12 && r.day == 31 ? -1
                                                                                                        : 0;
    if (r.month == now.month) {
        if (r.day == now.day) return 1;
        if (r.day + 1 == now.day) return -1;
        return 0;
    }
    // Today is the first of the month after the record's: yesterday was its last day.
    if (now.day == 1 && now.month == r.month + 1 && r.day == days_in_month(r.year, r.month)) return -1;
    return 0;
}

void sysdateformat_formatdatetime(const t_datetime *record, long flags, void *, char *buffer, long size)
{
    if (!buffer || size <= 0) return;
    // Emptied first, so that every early return below leaves a valid, empty text.
    buffer[0] = 0;
    if (!record) return;
    // The default zone and locale's calendar and formats.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCalendar, void (*)(UCalendar *)> cal(
        ucal_open(nullptr, -1, nullptr, UCAL_DEFAULT, &status), ucal_close);
    if (U_FAILURE(status) || !cal) return;
    // ucal_setDateTime sets nothing below the second, so the clear keeps the present milliseconds
    // out of the result.
    ucal_clear(cal.get());
    ucal_setDateTime(cal.get(), record->year, record->month - 1, record->day, record->hour, record->minute,
                     record->second, &status);
    const UDate when = ucal_getMillis(cal.get(), &status);
    if (U_FAILURE(status)) return;
    const long relative = (flags & SYSDATEFORMAT_RELATIVE) ? sysdateformat_relative(record) : 0;
    status = U_ZERO_ERROR;
    // With a day name in front only the time is formatted; otherwise the date comes with it.
    std::unique_ptr<UDateFormat, void (*)(UDateFormat *)> format(
        udat_open(UDAT_SHORT, relative ? UDAT_NONE : UDAT_MEDIUM, nullptr, nullptr, -1, nullptr, 0, &status),
        udat_close);
    if (U_FAILURE(status) || !format) return;
    UChar wide[256];
    // A text longer than the buffer makes ICU report an error, and the result stays empty. 256
    // UTF-16 units need at most 768 bytes of UTF-8, so the next buffer is large enough.
    const int32_t units = udat_format(format.get(), when, wide, 256, nullptr, &status);
    if (U_FAILURE(status) || units <= 0) return;
    char utf8[1024];
    int32_t length = 0;
    u_strToUTF8(utf8, sizeof utf8, &length, wide, units, &status);
    if (U_FAILURE(status)) return;
    std::string out(utf8, static_cast<size_t>(length));
    if (relative == 1) out = std::string(str_tr("Today")) + " " + out;
    if (relative == -1) out = std::string(str_tr("Yesterday")) + " " + out;
    std::snprintf(buffer, static_cast<size_t>(size), "%s", out.c_str());
}

void sysdateformat_strftimetodatetime(const char *text, t_datetime *record)
{
    if (!record) return;
    *record = t_datetime{};
    if (!text) return;
    // Fields that the text does not reach stay 0: "2024-03-05" gives midnight, and a text that
    // starts with no number gives an all-zero record, month and day included.
    int v[6] = {0, 0, 0, 0, 0, 0};
    std::sscanf(text, "%d-%d-%d %d:%d:%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    record->year = v[0];
    record->month = v[1];
    record->day = v[2];
    record->hour = v[3];
    record->minute = v[4];
    record->second = v[5];
}

long sysdateformat_getfirstweekday(void)
{
    // The weak function decides when it is linked in. Otherwise ICU answers, counting Sunday as 1
    // and Monday as 2, and Sunday is the answer when no calendar can be opened.
    if (cocoa_utils_getfirstweekday) return cocoa_utils_getfirstweekday();
    UErrorCode status = U_ZERO_ERROR;
    UCalendar *cal = ucal_open(nullptr, -1, nullptr, UCAL_DEFAULT, &status);
    if (U_FAILURE(status) || !cal) return 1;
    const long first = static_cast<long>(ucal_getAttribute(cal, UCAL_FIRST_DAY_OF_WEEK));
    ucal_close(cal);
    return first;
}
