// What the kernel's own hot paths read of a hash table without going through the
// public walk, whose per-entry unlocking lets callbacks change the table.
#pragma once

#include "ruv/hashtab.h"

namespace ruv_hashtab_internal {

// Calls fn with each entry's value, in the order of hashtab_funall, holding each
// slot's lock while its entries are visited: fn must not touch the table (it only
// copies the values out).
void each_value_locked(hashtab *x, void (*fn)(void *value, void *arg), void *arg);

}  // namespace ruv_hashtab_internal
