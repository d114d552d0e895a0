// Time values: the holders behind time-valued attributes. A time value keeps what the
// user typed in its own unit (milliseconds, clock time, ticks, bars.beats.units, note
// values, frequency, samples), converts it against its owner's transport and schedules
// the owner's callback on a scheduler clock (fixed units) or a transport clock
// (tempo-relative units). class_time_addattr gives a class the attribute and its
// companions; time_new gives each instance its value.
#pragma once

#include "ruv/core.h"
#include "ruv/itm.h"

RUV_BEGIN_C

// A time value (class "time" in "nobox"). Opaque.
typedef struct _timeobject timeobject;

// Flag bits of a time value (time_new), of class_time_addattr and of itm_parse and
// itm_format.
enum {
    TIME_FLAG_POSITION = 0x1,       // bars.beats.units are counter positions
    TIME_FLAG_TICKSMODE = 0x2,      // kept in ticks; default unit "ticks"
    TIME_FLAG_FIXEDMODE = 0x4,      // kept in milliseconds
    TIME_FLAG_LOOKAHEAD = 0x8,      // class_time_addattr: the "lookahead" attribute
    TIME_FLAG_CLOCKS = 0x10,        // time_new: a scheduler clock and a transport clock
    TIME_FLAG_TICKCALLBACK = 0x20,  // clocks call time_tick; class_time_addattr: "defer"
    TIME_FLAG_FIXEDUNIT = 0x40,     // set by parsing: the unit is fixed
    TIME_FLAG_PERMANENT = 0x80,     // a permanent transport clock, rescheduled on change
    TIME_FLAG_TRANSPORT = 0x100,    // class_time_addattr: the "transport" attribute
    TIME_FLAG_EVENTLIST = 0x200,    // class_time_addattr: the "eventlist" attribute
    TIME_FLAG_ASKSCHEDULE = 0x400,  // ask the owner "canschedule" first
    TIME_FLAG_LISTENTEMPO = 0x800,  // time_listen: not for a fixed value
    TIME_FLAG_NOUNIT = 0x1000,      // itm_format: no trailing unit symbol
    TIME_FLAG_BBUSOURCE = 0x2000,   // set by parsing: given as bars.beats.units
    TIME_FLAG_POSITIVE = 0x4000     // negative results become 0
};

// The last bars.beats.units a value was given in.
typedef struct _itm_bbu {
    long bars;
    long beats;
    long units;
} itm_bbu;

// ---- units -----------------------------------------------------------------------

// "ms", "hh:mm:ss", "ticks", "bars.beats.units", "bbu", "notevalues", "hz", "samples".
RUV_API long itm_validunit(symbol *unit);
// "ms", "hz", "hh:mm:ss" and "samples": independent of tempo.
RUV_API long itm_isunitfixed(symbol *unit);

// Reads a value from atoms: 0, or -1 when they do not parse (nothing is written then).
RUV_API long itm_parse(itm *x, long argc, atom *argv, long flags, double *ticks, double *ms, symbol **unit,
                       itm_bbu *bbu, char *isbbu);
// Writes a value as atoms in a unit: into the caller's *argv when *argc is non-zero and
// *argv is given (at most *argc atoms), else into a new array (sysmem_freeptr).
RUV_API ruv_err itm_format(itm *x, long flags, symbol *unit, long *argc, atom **argv, double ms,
                           double ticks);

// ---- class set-up ---------------------------------------------------------------------

// Adds the time attribute name and, by the flags, its companions "lookahead", "defer",
// "transport" and "eventlist".
RUV_API ruv_err class_time_addattr(struct ruvclass *c, const char *name, const char *label, long flags);

// ---- making and finding ------------------------------------------------------------------

// callback(target) is what the clocks run (the target is the owner unless given).
RUV_API timeobject *time_new(object *owner, symbol *name, method callback, long flags);
RUV_API timeobject *time_new_custom(object *owner, symbol *name, method callback, long flags, object *target);
RUV_API timeobject *time_getnamed(object *owner, symbol *name);
RUV_API itm *time_getitm(timeobject *t);

// ---- the value ------------------------------------------------------------------------------

// Parses and stores: the selector (unless null or "list") is the first atom.
RUV_API void time_setvalue(timeobject *t, symbol *selector, long argc, atom *argv);
RUV_API double time_getms(timeobject *t);
RUV_API double time_getticks(timeobject *t);
RUV_API long time_isfixedunit(timeobject *t);
RUV_API symbol *time_getunit(timeobject *t);
RUV_API long time_getflags(timeobject *t);
RUV_API void time_getphase(timeobject *t, double *phase, double *slope, double *ticks);

// ---- scheduling ------------------------------------------------------------------------------

RUV_API void time_schedule(timeobject *t, timeobject *quantize);
RUV_API void time_mayschedule(timeobject *t, timeobject *quantize);
RUV_API void time_now(timeobject *t, timeobject *quantize);
// Calls the callback now, but no more often than once per interval of the value.
RUV_API void time_schedule_limit(timeobject *t, timeobject *quantize);
RUV_API void time_stop(timeobject *t);
RUV_API void time_tick(timeobject *t);
// The value's ticks moved onto the quantize value's grid from the position.
RUV_API double time_calcquantize(timeobject *t, itm *x, timeobject *quantize);

// Keeps the owner's attribute set to the value in milliseconds as the tempo changes.
RUV_API void time_listen(timeobject *t, symbol *attributename, long flags);
RUV_API void time_setclock(timeobject *t, symbol *timebase);
RUV_API void time_enable_attributes(timeobject *t);
// Values given in bars.beats.units are recomputed after a time-signature change.
RUV_API void time_updatetimesignature(timeobject *t);
// The transport's counter against the stored bars.beats.units: 1 earlier, -1 later, 0 equal.
RUV_API long time_comparecounter(timeobject *t, itm *x);

RUV_END_C
