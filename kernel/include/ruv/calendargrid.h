// The month grid of the activity calendar: one month as six rows of seven days under a
// header with the month's name and two arrows, days with activity marked. The box asks
// its "model" for the state of each day ("getdaystate": year, month, day, long *state)
// and, on a press on such a day, for a menu of its events ("calendarmenu").
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// For a month (1 to 12) of the Gregorian calendar: the weekday of its first day
// (0 Sunday ... 6 Saturday), the days of the previous month and its own days.
RUV_API void calendargrid_firstdayofmonth(long year, long month, long *firstweekday, long *prevdays,
                                          long *days);
// The column of the month's first day when the week starts on `firstweekday` (1 Sunday,
// 2 Monday).
RUV_API long calendargrid_firstcolumn(long weekday, long firstweekday);
// Cell 0 to 41 (row-major) of the shown month: its day number, its state (0 outside the
// month), whether it is today and whether it is in the shown month.
RUV_API void calendargrid_getstate(object *grid, long cell, long *day, long *state, long *today,
                                   long *inmonth);
RUV_API void calendargrid_initclass(void);

RUV_END_C
