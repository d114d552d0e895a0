// Small system services: quit tasks run at shutdown, modal alerts, modifier-key and
// mouse-button queries, a strictly increasing tick count, system information, the
// symbol FIFO, and the retired entry points kept so that old bundles still bind.
#pragma once

#include "ruv/core.h"
#include "ruv/post.h"

RUV_BEGIN_C

// ---- quit tasks ------------------------------------------------------------------------

typedef void (*quittask_fn)(void *arg);
typedef struct _quittask {
    struct _quittask *next;
    quittask_fn fn;
    void *arg;
} t_quittask;

// Adds a task in front of the others; answers its record.
RUV_API t_quittask *quittask_install(quittask_fn fn, void *arg);
// Remove the first task with that function (and argument).
RUV_API void quittask_remove(quittask_fn fn);
RUV_API void quittask_remove2(quittask_fn fn, void *arg);
// Runs the tasks from the front, newest first, until none is left (tasks added
// meanwhile run too).
RUV_API void quittask_exec(void);

RUV_END_C
