// Kernel-internal links between the queue files: the purge of records that the
// low-priority queue and the redraw queue carry, and the redraw queue's search.
#pragma once

#include <vector>

#include "ruv/core.h"
#include "ruv/object.h"
#include "ruv/sysmem.h"

// Frees the deferred-call or spawn record `owner` when it is one (its element has
// already left the queue) and answers true; false for any other owner.
bool queue_record_purge(void *owner);

// Removes and frees every deferred call of obj waiting in the redraw queue.
void defer_purge_redrawcalls(object *obj);

// Unsets every queued redraw element for which match(fn, owner, arg) is true and
// appends their owners to `owners`. The region is held only while the list is searched.
void sysqelem_unset_matching(bool (*match)(method fn, void *owner, void *arg), void *arg,
                             std::vector<void *> &owners);

// True while elements wait in the low-priority queue.
bool queue_haswaiting();

// The handler's clock in milliseconds: monotonic real time, which no one sets.
double mainthread_now();

// A nameless class of small-header records (validity through the live-object
// registry, no extension store), made once.
ruvclass *queue_recordclass(method freefn, long size);

// A copy of argc atoms for a call record; false (after a console error naming
// `caller`) when the list cannot be copied. *out is null for an empty list.
bool queue_copyatoms(const char *caller, long argc, const atom *argv, short *count, atom **out);

// A record of class c carrying a call: receiver, function, selector and a copy of the
// atoms (Record has those fields). Null when the atoms cannot be copied (after the
// console error) or the record cannot be made; *nomemory tells the second case.
template <typename Record>
Record *queue_callrecord(const char *caller, ruvclass *c, void *receiver, method fn, symbol *selector,
                         long argc, atom *argv, bool *nomemory = nullptr)
{
    if (nomemory) *nomemory = false;
    short count = 0;
    atom *copy = nullptr;
    if (!queue_copyatoms(caller, argc, argv, &count, &copy)) return nullptr;
    auto *r = static_cast<Record *>(object_alloc(c));
    if (!r) {
        if (copy) sysmem_freeptr(copy);
        if (nomemory) *nomemory = true;
        return nullptr;
    }
    r->receiver = receiver;
    r->selector = selector;
    r->fn = fn;
    r->argc = count;
    r->argv = copy;
    return r;
}

// True when obj is a live object of class c.
bool queue_isrecord(void *obj, ruvclass *c);

// Spawned tasks: frees the spawn record `owner` when it is one and answers true.
bool spawn_record_purge(void *owner);
