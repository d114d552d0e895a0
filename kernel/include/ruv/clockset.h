// Clock sets: time-ordered lists of clocks that an object keeps and fires itself on a
// time base of its own, instead of a scheduler's. A clock in a set is set like any
// other: clock_unset, clock_free and setting it on a scheduler take it off the set.
#pragma once

#include "ruv/core.h"
#include "ruv/sched.h"

RUV_BEGIN_C

// Opaque.
typedef struct _clockset clockset;

// A new empty set, or null when memory runs out.
RUV_API clockset *clockset_new(void);
// Drops every pending clock (each is left unset and never fires) and frees the set.
RUV_API void clockset_free(clockset *set);
// Takes the clock off whatever list holds it and links it as due at `due` behind every
// clock of the set due at or before it, so that equal times keep the order they were
// set in. A time that is not finite leaves the clock as it was; answers 0, or -1 then.
RUV_API long clockset_insert(clockset *set, ruv_clock *c, double due);
// Takes the first clock off the set when it is due at or before `time` and answers it
// (it is then unset), else null.
RUV_API ruv_clock *clockset_popdue(clockset *set, double time);
// The number of pending clocks.
RUV_API long clockset_count(clockset *set);
// Adds delta to the due time of every pending clock.
RUV_API void clockset_shift(clockset *set, double delta);
// Calls fn for every pending clock from the earliest with its index from 0, its due
// time, its callback and the object the callback is given.
typedef void (*clockset_visit_fn)(void *data, long index, double due, method fn, void *owner);
RUV_API void clockset_foreach(clockset *set, clockset_visit_fn visit, void *data);

// Runs a clock taken off a set as its scheduler would: its callback with its owner, in a
// scheduler event context (or through its main-thread element when it has one).
RUV_API void clock_run(ruv_clock *c);

RUV_END_C
