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

// Events dispatched so far on the calling thread (the main thread has a count of its
// own, all other threads share one).
RUV_API void evnum_incr(void);
RUV_API long evnum_get(void);

RUV_END_C
