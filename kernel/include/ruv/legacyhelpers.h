// Helpers kept for bundles written against the older interface: the class finder's
// catalogue of class names by category, tests of what kind of patcher object an
// object is, and the event serial numbers the scheduler's runs count.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Adds the class name to the category (both kept in case-insensitive order); the
// first argument is not read. Answers 0.
RUV_API long finder_symaddclass(void *unused, symbol *category, symbol *classname);
// The categories in order, in a block the caller frees with sysmem_freeptr (none
// allocated when the count is 0).
RUV_API void finder_getcategories(long *count, symbol ***categories);
// The class names of the category in order, allocated the same way; answers the count.
RUV_API long finder_getclasses(symbol *category, long *count, symbol ***classes);
// Posts every category ("cat: <name>") followed by its class names (" <name>").
RUV_API void finder_test(void);
RUV_API void finder_addclass(void);

// Kinds by class name; false for a null object.
RUV_API long ispatcher(void *x);
RUV_API long isnewex(void *x);
RUV_API long isbpatcher(void *x);

// -1 (all bits) when the box is an object box whose "understands" answers non-zero
// for the selector, else 0 (nothing is sent to other boxes).
RUV_API long newex_knows(object *box, symbol *selector);
// 0 and the box's scripting name; -1 when the box or the output is missing. The
// patcher is not read.
RUV_API long patcher_boxname(object *patcher, object *box, symbol **name);
// The object bound to "#PO" (taken, and the binding cleared), or a new patcher with
// the rectangle as left, top, width and height.
RUV_API object *vpatcher_new(long left, long top, long right, long bottom);
// Runs fn once on every patcher shown in a window and on the patchers inside them,
// each patcher once, until fn answers non-zero. 0; nothing runs without the window
// class.
typedef long (*patcher_eachdo_fn)(struct _jpatcher *patcher, void *arg);
RUV_API long patcher_eachdo(patcher_eachdo_fn fn, void *arg);

// Wrappers over the legacy object set-up, clocks, logical time, paths and versions.
RUV_API void *newobject(void *classvar);
RUV_API void clock_xdelay(struct _clock *c, long ms);
RUV_API void clock_xset(struct _clock *c, long ms);
RUV_API void clock_xunset(struct _clock *c);
// The current logical time in whole milliseconds.
RUV_API long getschedtime(void);
RUV_API long gettime(void);
RUV_API double gettime_forobject(object *x);
// The external time; nothing sets it here, so 0.
RUV_API long getexttime(void);
RUV_API long clock_getextfmt(void);
RUV_API long lockout_set(long n);
// The default path id.
RUV_API short defvolume(void);
RUV_API void wind_noworrymove(short flag);
// Posts that it is no longer supported.
RUV_API void assist_string(void);

// Events dispatched so far on the calling thread (the main thread has a count of its
// own, all other threads share one).
RUV_API void evnum_incr(void);
RUV_API long evnum_get(void);

RUV_END_C
