// What the kernel's own hot paths read of a hash table without going through the
// public walk, whose per-entry unlocking lets callbacks change the table.
#pragma once

#include <utility>
#include <vector>

#include "ruv/hashtab.h"

namespace ruv_hashtab_internal {

// Calls fn with each entry's value, in the order of hashtab_funall, holding each
// slot's lock while its entries are visited: fn must not touch the table (it only
// copies the values out).
void each_value_locked(hashtab *x, void (*fn)(void *value, void *arg), void *arg);

// Appends each entry's key and value to out, in the order of hashtab_funall, in one
// walk under each slot's lock.
void entries_locked(hashtab *x, std::vector<std::pair<symbol *, void *>> &out);

}  // namespace ruv_hashtab_internal
