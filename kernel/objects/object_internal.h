// Object allocation for the kernel's own containers: an object with room for its
// payload in the same memory block, so that a small container costs one block.
#pragma once

#include "ruv/core.h"
#include "ruv/object.h"

// object_alloc, with extra more bytes in the block after the record. *tail is set
// to the first of them, or to null when extra is 0 or the object cannot be made.
// The record is the one of the class actually made: while a subclass is being
// constructed through c that is the subclass, whose record is longer than c's, so a
// caller that keeps its payload at a fixed place after its own record must check
// that *tail is there. The extra bytes are not zeroed. object_free frees the block.
void *object_alloc_extra(ruvclass *c, long extra, char **tail);

// object_obex_get for an object the caller has just found live (while freeing or
// notifying it), without a second test.
obex_store *obex_store_of_live(object *x);

// What x's "#S" and "#P" answer (null when x has no store), read in one pass over the
// store of an object the caller found live: the scheduler's look-up for an object.
// patcher may be null.
void obex_scheduler_and_patcher(object *x, object **scheduler, object **patcher);

// Makes x's "#S" answer whatever its patcher ("#P") holds in its own "#S" slot, with
// no slot of x's own, so that remembering the patcher's scheduler costs x nothing.
// False, changing nothing, when x has no store, holds a scheduler of its own, or its
// patcher holds none in its own slot: the caller then stores the value itself.
bool obex_scheduler_follow_patcher(object *x);

// What the store holds under "#B", without a look-up by key.
object *obex_box_of(obex_store *st);
