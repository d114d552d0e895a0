// Records of transports and transport clocks, and what the transport's files use
// among themselves. Not part of the kernel API.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "ruv/itm.h"

// Clocks are ordered by (tick time, install number): the install number grows with
// every installation, so clocks at equal times keep the order they were installed in.
using ClockKey = std::pair<double, uint64_t>;

// The one-shot clocks: a binary heap on ClockKey whose clocks know their place, so
// that installing, unsetting and taking the first clock cost O(log n) and a seek can
// re-time every clock and rebuild the order in O(n).
struct RegularList {
    // What a seek needs of a clock is kept beside its key, so that re-timing every
    // clock walks this array only.
    struct Entry {
        double time;
        uint64_t seq;
        itmclock *c;
        long quantum;
        long stoppedatinstall;
    };
    std::vector<Entry> heap;

    bool empty() const { return heap.empty(); }
    size_t size() const { return heap.size(); }
    itmclock *first() const { return heap.empty() ? nullptr : heap.front().c; }
    void insert(itmclock *c);
    void remove(itmclock *c);
    // Rebuilds the order after the caller changed the entries' times, and gives the
    // clocks their new times.
    void rebuild();
    // The clocks in firing order (a copy, for walks that must not see changes).
    std::vector<itmclock *> ordered() const;

private:
    void place(size_t i, const Entry &e);
    void up(size_t i);
    void down(size_t i);
    void sift(size_t i);  // down() without telling the clocks their places
};

// A list of permanent clocks (the default one or a named event list), in tick order.
struct PermanentList {
    std::map<ClockKey, itmclock *> clocks;
    // The first clock at or after x, or null.
    itmclock *first_from(double x) const;
};

struct NamedEventList {
    symbol *name;
    std::unique_ptr<PermanentList> list;
};

struct TransportLists {
    RegularList regular;
    PermanentList permanent;
    std::vector<NamedEventList> named;  // in the order they were made
    PermanentList *current = nullptr;
};

struct _itm {
    object ob;
    symbol *name;
    TransportLists *lists;
    std::vector<itm *> *samename;  // every transport of this name, one per scheduler
    scheduler *sched;
    double reftime;   // scheduler ms at the last re-anchoring
    double refticks;  // ticks at reftime
    double eventticks;
    ruv_clock *tickclock;
    ruv_clock *permclock;
    long running;
    long eventlimit;
    itmclock *lastperm;
    double tempo;
    double ticksperms;
    double mspertick;
    long numerator;
    long denominator;
    char eventlistflag;
    char seekflag;
    itm_syncrecord *sync;
    long refcount;
    double permscheduled;  // tick time the permanent clock is set for; -1: none
    clocksource *source;
    symbol *sourcename;
    double originticks;
    long originbar;
    long originbeat;
    char resetbarcount;
    double lasttempo;
    char timesigpending;
    double originunits;
    char externalsync;  // storage of the read-only attribute
};

struct _itmclock {
    object ob;
    double time;
    method callback;
    long value;
    object *owner;
    long permanent;
    long quantum;
    symbol *eventlist;
    itm *transport;
    object *timeobject;
    long runningatinstall;
    // Placement: the install number, the heap slot of a one-shot clock, the list of a
    // permanent one.
    uint64_t seq;
    size_t slot;
    PermanentList *permlist;
};

namespace ruv_itm {

// Whether a source is the internal one.
inline bool is_internal(const clocksource *s)
{
    return s && s->getticks == itm_internal_getticks;
}

// The transport's scheduler time.
double now(itm *x);
// Recomputes the tick rate from the source's tempo.
void calctempo(itm *x);
// Milliseconds (scheduler time) at which a tick position is reached.
double futurems(itm *x, double ticks);
void pokeperm(itm *x, double ticks);
// Re-arms both scheduler clocks for the first one-shot and the next permanent clock.
void repoke(itm *x);
void settimesigorigin(itm *x, double oldticks, double newticks);
void updatepermtimesignature(itm *x);
// Unsets and forgets every clock (transport freeing).
void release_clocks(itm *x);
// Scheduler clock callbacks.
void tick(itm *x);
void permtick(itm *x);
// The counter forms of bars, beats and units (from the time-signature origin).
void tickstobbu_relative(itm *x, double ticks, long *bars, long *beats, double *units);
void bbutoticks_relative(itm *x, long bars, long beats, double units, double *ticks);

void itmclock_initclass();

// Time values, which the transport calls back into (time-signature updates of
// permanent values).
void time_updatetimesignature_of(object *timeobject);
void time_initclasses();

}  // namespace ruv_itm
