// The activity calendar: dated events (a file, its display name, its type and what was
// done with it) kept day by day for the whole application, written to
// "ruvcalendar.json" in the preferences folder after every change and read back when
// the calendar is first needed. Defined by the projects layer.
#pragma once

#include "ruv/core.h"
#include "ruv/string.h"
#include "ruv/systime.h"

RUV_BEGIN_C

typedef struct _calendar t_calendar;

// One event; owned by the day that holds it.
typedef struct _datedevent {
    int64_t time;      // system seconds when it was recorded
    symbol *kind;      // "lesson", "completed_lesson", "document", "project", "helpfile"
    string *pathname;  // full path name of the file
    string *name;      // display name
    symbol *type;      // what the file is ("lesson" for lessons)
    symbol *filekind;  // the file-kind name of the file
} datedevent;

// Flags of calendar_search.
enum { CALENDAR_SEARCH_OLDESTFIRST = 1, CALENDAR_SEARCH_PREFERKIND = 2 };

#define CALENDAR_FILENAME "ruvcalendar.json"

// Registers the classes and makes the symbols; once at start-up.
RUV_API void calendar_init(void);
// Writes what changed and frees the calendar (at quit); the next use reads the file again.
RUV_API void calendar_shutdown(void);
// The one calendar, made (and its file read) at the first call.
RUV_API t_calendar *calendar_get(void);

// Records an event now. 0; -1 for bad arguments, a path name that does not resolve, or
// before the recent-file lists are loaded (nothing is recorded then).
RUV_API ruv_err calendar_addevent(const char *pathname, const char *name, symbol *type, symbol *kind);
// Writes the calendar when it changed and tells its clients "modified".
RUV_API void calendar_autosave(void);
// The date of an event of the type whose file name is `filename`, and its kind in *kind.
// 0 when found; -1 with *kind null and *date cleared otherwise.
RUV_API ruv_err calendar_search(const char *filename, symbol *type, long flags, t_datetime *date,
                                symbol **kind);
// The events of the date, in the order they were recorded (owned by the calendar, valid
// until its next change). 0, or -1 with *count 0 when the date has none.
RUV_API ruv_err calendar_lookup(t_calendar *x, const t_datetime *date, long *count, datedevent ***events);
// The dates of a range symbol ("today", "yesterday", "2daysago" ... "7daysago",
// "last2weeks", "last30days"), in a new array the caller frees with sysmem_freeptr.
RUV_API ruv_err calendar_rangetodatetimes(symbol *range, long *count, t_datetime **dates);
RUV_API long calendar_numitemsinrange(t_calendar *x, symbol *range);
// The n-th event of the range (0-based); *event untouched when n is too large.
RUV_API ruv_err calendar_getnthiteminrange(t_calendar *x, symbol *range, long n, datedevent **event);
// 0 when the date has no events, 2 when one of them is a completed lesson, else 1.
RUV_API long calendar_daystate(const t_datetime *date);
RUV_API long calendar_todayisspecial(void);

// The calendar window of a patcher view: toggled (1 when it opened, 0 when it closed
// or could not be made), and whether the view has one open.
RUV_API long calendarwindow_show(object *ownerview);
RUV_API long calendarwindow_isshowing(object *ownerview);
// Registers "calendarwindow" once.
RUV_API void calendarwindow_initclass(void);

RUV_END_C
