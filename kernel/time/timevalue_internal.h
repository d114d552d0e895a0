// Records of time values and of the interface that ties an object's time values to
// one transport, shared by the time-value files. Not part of the kernel API.
#pragma once

#include "ruv/hashtab.h"
#include "ruv/sched.h"
#include "ruv/timevalue.h"

struct _timeobject {
    object ob;
    double ticks;
    double ms;
    double samples;
    double lookahead;  // stored negated
    symbol *unit;
    symbol *name;
    long flags;
    object *owner;
    ruv_clock *clock;
    itmclock *tclock;
    method callback;
    symbol *eventlist;
    symbol *listenattr;
    double nextallowed;
    timeobject *quantize;
    char defer;
    char listening;
    char pending;
    itm_bbu bbu;
    symbol *timebase;
    object *target;
    // The owner's interface: made before the value and freed with the owner's
    // extension store, after the owner has freed its values.
    struct itm_interface *face;
};

// One per owner object, in its extension store under "time".
struct itm_interface {
    object ob;
    hashtab *values;  // attribute name -> time value (not owned)
    itm *transport;   // referenced
};

namespace ruv_time {

struct Symbols {
    symbol *empty, *list, *ms, *hhmmss, *ticks, *barsbeatsunits, *bbu, *notevalues, *hz, *samples;
    symbol *timekey, *schedkey, *canschedule, *reschedule, *getname, *tempo, *attr_modified, *timesigchanged;
    symbol *nobox, *defaultname, *masterclock, *quantize, *transport, *timeobj;
};
const Symbols &syms();

itm_interface *interface_of(object *owner);
itm_interface *interface_new(object *owner, symbol *name);
// Parses into the value (its flags, its bars.beats.units record) and stores what parsed.
void setparse(timeobject *t, long argc, atom *argv);
// The note-value map (made on first use).
void notevalues_init();
void notevalues_shutdown();
long notevalue_ticks(symbol *name);  // -1 when not a note value
symbol *notevalue_name(long ticks);  // null when none
void interface_initclass();
ruvclass *time_class();

}  // namespace ruv_time
