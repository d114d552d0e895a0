// What the kernel's own structures keep of a linked list to edit it without a
// search: the element an append made, for a later linklist_chuckptr; and the sort
// that hands the caller's argument to every comparison.
#pragma once

#include "ruv/linklist.h"

namespace ruv_linklist_internal {

// Appends obj and returns its element (null when nothing was appended); *count,
// when given, gets the list's size after the append.
llelem *append(linklist *x, void *obj, long *count = nullptr);

// As append, without the lock, into a list no other thread can reach yet (one just
// made and not yet handed out).
llelem *append_unshared(linklist *x, void *obj);

// As linklist_sort, with `data` passed to every comparison, so that one comparison
// function serves several orders at once.
using cmpdatafn = long (*)(void *a, void *b, void *data);
void sort(linklist *x, cmpdatafn cmp, void *data);

// A list made in memory of the caller's (a record that holds it beside the fields
// read with it): a mutex-kind list with its read-only switch given, false when its
// lock could not be made. It is not one of the registered objects, so object_free
// refuses it instead of freeing memory it does not own: retire_in_place frees its
// elements as linklist_free does, and its lock, leaving the memory to the caller.
bool make_in_place(linklist *x, long readonly);
void retire_in_place(linklist *x);

}  // namespace ruv_linklist_internal
