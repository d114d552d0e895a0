// Clock readings, the date record and system seconds (seconds since 1 January 1904
// in local wall-clock time), and dates shown in the user's locale.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

typedef struct _datetime {
    int32_t year;
    int32_t month;  // 1 to 12
    int32_t day;    // 1 to 31
    int32_t hour;
    int32_t minute;
    int32_t second;
    int32_t millisecond;
} t_datetime;

// Seconds between 1 January 1904 and 1 January 1970.
#define SYSTIME_EPOCH_OFFSET 2082844800ULL

// Milliseconds since the system started (32 bits, wrapping) and sixtieths of a second.
RUV_API uint32_t systime_ms(void);
RUV_API uint32_t systime_ticks(void);
// Milliseconds since 1 January 1970 UTC.
RUV_API int64_t systime_datetime_milliseconds(void);
RUV_API uint64_t systime_seconds(void);
// The local zone's offset, positive west of Greenwich, as on 31 December 2011.
RUV_API long systime_seconds_behind_utc(void);
RUV_API void systime_datetime(t_datetime *record);
RUV_API void systime_secondstodate(uint64_t seconds, t_datetime *record);
RUV_API uint64_t systime_datetoseconds(const t_datetime *record);

// Flag of sysdateformat_formatdatetime: today and yesterday are written by name.
enum { SYSDATEFORMAT_RELATIVE = 0x10 };

RUV_API void sysdateformat_formatdatetime(const t_datetime *record, long flags, void *reserved, char *buffer,
                                          long size);
// 1 today, -1 yesterday, 0 otherwise; the record is read as a UTC date.
RUV_API long sysdateformat_relative(const t_datetime *record);
RUV_API void sysdateformat_adjustfortimezone(t_datetime *record);
// Reads "year-month-day hour:minute:second"; fields the text does not give are 0.
RUV_API void sysdateformat_strftimetodatetime(const char *text, t_datetime *record);
// 1 Sunday to 7 Saturday.
RUV_API long sysdateformat_getfirstweekday(void);

RUV_END_C
