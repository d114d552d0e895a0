// The kernel's pseudo-random generator: the minimal standard multiplicative
// generator with a shuffle table, on a kernel-wide state or on state the caller keeps.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Entries of the shuffle table a ran1s caller keeps.
#define RAN1S_TABLESIZE 32

// Sets the kernel seed; 0 takes the tick count instead. The shuffle table is
// refilled only when the seed is negative or the generator has not run yet.
RUV_API void rand_setseed(long seed);

// The next value of the kernel generator, from 1 to 2147483646.
RUV_API long rerand(void);

// The same generator on the caller's seed, table of RAN1S_TABLESIZE entries and
// last output; a last output of 0 or a seed of 0 or less restarts it. The result
// is left in *last and also returned.
RUV_API long ran1s(long *seed, long *table, long *last);

RUV_END_C
