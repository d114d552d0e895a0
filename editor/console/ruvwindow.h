// The console object's record, shared by the console's own files: the row store,
// the post queue, the queue elements, the line under construction and the tables of
// who has posted.
#pragma once

#include <cstdint>
#include <vector>

#include "editor/console/postqueue.h"
#include "editor/console/postrow.h"
#include "ruv/qelem.h"

struct _ruvwindow {
    object ob;
    std::vector<Postrow *> *store;  // display order
    Postqueue *queue;
    qelem *drain;
    qelem *update;
    qelem *overflow;         // the deferred overflow notice
    char drainrequested;     // the drain element is set (posting threads skip its lock)
    char updaterequested;    // the update element is set
    char overflowpending;    // set and tested atomically by posting threads
    Poster *overflowposter;  // who first overflowed, weakly
    object *loop;            // attribute "loop", copied into each new row
    Postrow *pending;        // the line under construction (may be in the store)
    hashtab *classes;        // class name -> stored rows
    hashtab *patchers;       // named patcher -> 1
    hashtab *objects;        // object -> stored rows
    int64_t problems;        // posts of a problem kind since the last clear (atomic)
    int64_t lastrows;
    int64_t lastproblems;
    long dequeuesize;
};

// The rows to text, into a string (also used by the viewer box).
char *ruvwindow_rowstext(Postrow *const *rows, long count);
