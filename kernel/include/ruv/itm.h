// Transports: musical time lines beside the millisecond scheduler. A transport keeps
// a position in ticks, a tempo, a time signature and a running state, and fires
// transport clocks placed at tick positions (one-shot clocks, and permanent clocks
// that fire each time the position passes them). Clock sources decide where the
// position, tempo, signature and state come from; the global transport "internal"
// publishes a host sync record for a plug-in host.
#pragma once

#include "ruv/core.h"
#include "ruv/object.h"
#include "ruv/sched.h"

RUV_BEGIN_C

// A transport (class "itm" in "nobox"). Opaque.
typedef struct _itm itm;
// A transport clock (class "itmclock" in "nobox"). Opaque.
typedef struct _itmclock itmclock;

// Ticks per quarter note until itm_setresolution changes it.
#define ITM_DEFAULT_RESOLUTION 480.0
// The most one-shot events one firing of a transport runs before it re-arms.
#define ITM_EVENT_LIMIT 300

// ---- clock sources --------------------------------------------------------------

typedef struct _clocksource clocksource;
typedef void (*clocksource_getticks_fn)(clocksource *source, itm *transport, double *ticks);
typedef long (*clocksource_getstate_fn)(clocksource *source, itm *transport);
typedef void (*clocksource_gettempo_fn)(clocksource *source, itm *transport, double *bpm);
typedef void (*clocksource_gettimesignature_fn)(clocksource *source, itm *transport, long *numerator,
                                                long *denominator);
typedef void (*clocksource_getsr_fn)(clocksource *source, itm *transport, double *samplerate);

// Where a transport's time comes from (class "itm_clocksource"). A source made by
// itm_clocksource_getnamed answers with the zero callbacks (ticks 0, stopped, tempo
// 127, 4/4, the audio engine's sample rate); its maker stores its own callbacks in the
// fields and tells attached transports of changes by notification.
struct _clocksource {
    object ob;
    clocksource_getticks_fn getticks;
    clocksource_getstate_fn getstate;
    symbol *name;
    void *spare;
    clocksource_gettempo_fn gettempo;
    clocksource_gettimesignature_fn gettimesignature;
    clocksource_getsr_fn getsr;
};

// The callbacks of the "internal" source: everything from the transport's own fields.
// A source is internal exactly when its getticks is itm_internal_getticks.
RUV_API void itm_internal_getticks(clocksource *source, itm *transport, double *ticks);
RUV_API long itm_internal_getstate(clocksource *source, itm *transport);
RUV_API void itm_internal_gettempo(clocksource *source, itm *transport, double *bpm);
RUV_API void itm_internal_gettimesignature(clocksource *source, itm *transport, long *numerator,
                                           long *denominator);
// Asks the object bound to "dsp" for "getsr"; leaves *samplerate alone when none is bound.
RUV_API void itm_internal_getsr(clocksource *source, itm *transport, double *samplerate);

// The source of a name, made (and registered in "nobox") when create is non-zero.
RUV_API clocksource *itm_clocksource_getnamed(symbol *name, long create);
// The names of every source (an array the caller frees with sysmem_freeptr).
RUV_API void itm_getclocksources(long *count, symbol ***names);
// The empty symbol and "default" select the default source.
RUV_API void itm_clocksource_assign(itm *transport, symbol *name);

// Records a source sends its attached transports with these notifications: "tempo"
// (a double), "seek" (two doubles, old and new position), "updatestate" (the data
// pointer itself: null stopped), "timesigchanged" and "notifymult".
typedef struct _itm_timesignature {
    long numerator;
    long denominator;
    double originticks;  // -1: now
    long originbar;      // -1: now
} itm_timesignature;

enum { ITM_NOTIFY_TEMPO = 1, ITM_NOTIFY_STATE = 2, ITM_NOTIFY_SEEK = 4, ITM_NOTIFY_TIMESIGNATURE = 8 };

typedef struct _itm_notifymult {
    long flags;  // ITM_NOTIFY_*
    double tempo;
    double oldticks;
    double newticks;
    long state;
    itm_timesignature *timesignature;
} itm_notifymult;

// ---- the host sync record ----------------------------------------------------

// Published for a plug-in host (the global transport's record is bound to
// "##plugsync_host##"); its layout is read from outside and must not change.
typedef struct _itm_syncrecord itm_syncrecord;
typedef void (*itm_syncproc_fn)(itm_syncrecord *record);
struct _itm_syncrecord {
    int64_t zero;
    double reserved1;   // cleared on each refresh
    double reserved2;   // cleared on each refresh
    double position;    // quarter notes
    int64_t numerator;  // time signature
    int64_t denominator;
    float beatlength;  // quarter notes per beat: 4 / denominator
    int32_t padding;
    int64_t beat;  // counted from 1
    int64_t bar;   // counted from 1
    double units;  // within the beat, in quarter notes
    double samplesperbeat;
    int64_t state;  // running state of the clock source
    int64_t flags;  // 0x1e after each refresh
    itm_syncproc_fn refresh;
    itm *transport;
    double tempo;
};

// Refreshes the record from its transport.
RUV_API void itm_syncproc(itm_syncrecord *record);
RUV_API itm_syncrecord *itm_getsyncrecord(itm *transport);

// ---- lifecycle and lookup ---------------------------------------------------------

// Once at start-up (a second call does nothing); itm_shutdown undoes it at the end.
RUV_API void itm_initclass(void);
RUV_API void itm_shutdown(void);

// A new transport on a scheduler (null: the global one), on the named clock source
// (null or the empty symbol: the default one).
RUV_API itm *itm_new(symbol *name, scheduler *s, symbol *clocksourcename);
// The transport of a name on a scheduler (null: the global one); made when create is
// non-zero. The empty symbol and "<default>" name the clock source's transport, else
// "internal".
RUV_API itm *itm_getnamed(symbol *name, scheduler *s, symbol *clocksourcename, long create);
// The transport an object uses: on its scheduler when that runs inside a plug-in
// context, else on the global one; always made when missing.
RUV_API itm *itm_getfromarg(object *o, symbol *name);
RUV_API itm *itm_getglobal(void);
RUV_API symbol *itm_getname(itm *x);
RUV_API scheduler *itm_getscheduler(itm *x);
// The reference count; dereferencing to 0 frees the transport (never the global one).
RUV_API void itm_reference(itm *x);
RUV_API void itm_dereference(itm *x);

// ---- queries ----------------------------------------------------------------------

RUV_API long itm_getstate(itm *x);
RUV_API double itm_getticks(itm *x);
// The position of the transport event firing on this thread, or 0.
RUV_API double itm_getlogicalticks(itm *x);
RUV_API double itm_gettempo(itm *x);  // 120 when the source says 0 or less
RUV_API double itm_getsr(itm *x);     // 44100 when the source says 0 or less
RUV_API void itm_gettimesignature(itm *x, long *numerator, long *denominator);
// The current scheduler's time in milliseconds.
RUV_API double itm_gettime(void);

// ---- control ----------------------------------------------------------------------

RUV_API void itm_seek(itm *x, double oldticks, double newticks);
RUV_API void itm_pause(itm *x);
RUV_API void itm_resume(itm *x);
// Re-anchors: the reference point becomes (now, position).
RUV_API void itm_sync(itm *x);
RUV_API void itm_settimesignature(itm *x, long numerator, long denominator);
// With an origin bar or position other than -1, the counter restarts there.
RUV_API void itm_settimesignature_base(itm *x, long numerator, long denominator, double originticks,
                                       long originbar);
// A resolution of 0 or less (or not a number) is refused with a console error.
RUV_API void itm_setresolution(double ticksperquarter);
RUV_API double itm_getresolution(void);
// Ticks from the position to the next multiple of unit (0 when on one, and for a
// unit of 0 or less); nextbeat uses the beat length.
RUV_API double itm_nextunit(itm *x, double unit);
RUV_API double itm_nextbeat(itm *x);

// ---- transport clocks ---------------------------------------------------------------

// callback(owner) runs when the clock fires; a permanent clock stays installed.
RUV_API itmclock *itmclock_new(object *owner, object *timeobject, method callback, long value,
                               long permanent);
// Installs the clock at position + delay (quantum: ticks the clock keeps to on seeks).
RUV_API void itmclock_delay(itmclock *c, itm *x, symbol *eventlist, long quantum, double delayticks);
// Installs the clock at a tick position.
RUV_API void itmclock_set(itmclock *c, itm *x, symbol *eventlist, double ticks);
RUV_API void itmclock_unset(itmclock *c);
RUV_API double itmclock_gettime(itmclock *c);
RUV_API long itmclock_getvalue(itmclock *c);
RUV_API itm *itmclock_gettransport(itmclock *c);
// Sets the transport's scheduler clock to fire at a tick position.
RUV_API void itm_poke(itm *x, double ticks);

// ---- event lists ---------------------------------------------------------------------

// Null: the default permanent list. An unknown name clears the current list and
// answers null.
RUV_API void *itm_switcheventlist(itm *x, symbol *name);
RUV_API void itm_deleteeventlist(itm *x, symbol *name);
// The names of the named lists (an array the caller frees with sysmem_freeptr).
RUV_API void itm_geteventlistnames(itm *x, long *count, symbol ***names);
RUV_API void itm_eventlistseek(itm *x);
// Posts the regular, permanent and current lists.
RUV_API void itm_dump(itm *x);

// ---- conversions ---------------------------------------------------------------------

RUV_API double itm_mstoticks(itm *x, double ms);
RUV_API double itm_tickstoms(itm *x, double ticks);
RUV_API double itm_mstosamps(itm *x, double ms);
RUV_API double itm_sampstoms(itm *x, double samples);
RUV_API double itm_tickstosamps(itm *x, double ticks);
// position non-zero: counter positions from the time-signature origin; else
// durations counted from 0.
RUV_API void itm_tickstobarbeatunits(itm *x, double ticks, long *bars, long *beats, double *units,
                                     long position);
RUV_API void itm_barbeatunitstoticks(itm *x, long bars, long beats, double units, double *ticks,
                                     long position);
// The bare forms in a signature; countfrom1 counts bars and beats from 1.
RUV_API void itm_tickstobarbeatunits_timesig(long numerator, long denominator, double ticks, long *bars,
                                             long *beats, double *units, long countfrom1);
RUV_API void itm_barbeatunitstoticks_timesig(long numerator, long denominator, long bars, long beats,
                                             double units, double *ticks, long countfrom1);

RUV_END_C

#ifdef __cplusplus
static_assert(sizeof(double) == 8 && sizeof(void *) == 8 && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the sync record holds little-endian 64-bit words");
static_assert(offsetof(itm_syncrecord, reserved1) == 8 && offsetof(itm_syncrecord, reserved2) == 16 &&
                  offsetof(itm_syncrecord, position) == 24 && offsetof(itm_syncrecord, numerator) == 32 &&
                  offsetof(itm_syncrecord, denominator) == 40 && offsetof(itm_syncrecord, beatlength) == 48 &&
                  offsetof(itm_syncrecord, padding) == 52 && offsetof(itm_syncrecord, beat) == 56 &&
                  offsetof(itm_syncrecord, bar) == 64 && offsetof(itm_syncrecord, units) == 72 &&
                  offsetof(itm_syncrecord, samplesperbeat) == 80 && offsetof(itm_syncrecord, state) == 88 &&
                  offsetof(itm_syncrecord, flags) == 96 && offsetof(itm_syncrecord, refresh) == 104 &&
                  offsetof(itm_syncrecord, transport) == 112 && offsetof(itm_syncrecord, tempo) == 120 &&
                  sizeof(itm_syncrecord) == 128,
              "host sync record layout");
#endif
