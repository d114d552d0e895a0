// What the kernel's own structures keep of a linked list to edit it without a
// search: the element an append made, for a later linklist_chuckptr.
#pragma once

#include "ruv/linklist.h"

namespace ruv_linklist_internal {

// Appends obj and returns its element (null when nothing was appended); *count,
// when given, gets the list's size after the append.
llelem *append(linklist *x, void *obj, long *count = nullptr);

}  // namespace ruv_linklist_internal
