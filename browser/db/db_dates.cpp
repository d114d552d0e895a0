// The engine's date-time text, "YYYY-MM-DD hh:mm:ss" in local time, to and from the
// kernel's seconds (since 1 January 1904, local wall-clock time), field for field
// through the kernel's date record.
#include <cstdio>

#include "ruv/db.h"
#include "ruv/systime.h"

t_ptr_uint db_util_stringtodate(const char *string, t_ptr_uint *date)
{
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (string) std::sscanf(string, "%4u-%2u-%2u %2u:%2u:%2u", &year, &month, &day, &hour, &minute, &second);
    t_datetime record{};
    record.year = static_cast<int32_t>(year);
    record.month = static_cast<int32_t>(month);
    record.day = static_cast<int32_t>(day);
    record.hour = static_cast<int32_t>(hour);
    record.minute = static_cast<int32_t>(minute);
    record.second = static_cast<int32_t>(second);
    const auto seconds = static_cast<t_ptr_uint>(systime_datetoseconds(&record));
    if (date) *date = seconds;
    return seconds;
}

long db_util_datetostring(t_ptr_uint date, char *string)
{
    if (!string) return 0;
    t_datetime record{};
    systime_secondstodate(date, &record);
    // 20 bytes hold the text of any four-digit year; the record's fields are in range.
    const int n = std::snprintf(string, 20, "%4u-%02u-%02u %02u:%02u:%02u",
                                static_cast<unsigned>(record.year), static_cast<unsigned>(record.month),
                                static_cast<unsigned>(record.day), static_cast<unsigned>(record.hour),
                                static_cast<unsigned>(record.minute), static_cast<unsigned>(record.second));
    return n < 0 ? 0 : (n > 19 ? 19 : n);
}
