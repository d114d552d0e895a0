// The patcher animator: per-patcher tasks that call an object's "animate" method
// every 33 milliseconds on the main thread until their duration has passed. Main
// thread only.
#pragma once

#include "ruv/core.h"
#include "ruv/patcher.h"

RUV_BEGIN_C

typedef struct _jpatcheranimator jpatcheranimator;

// The object's "animate" is called as animate(object, data, done, progress), with
// progress = elapsed / duration, and 1 with done set on the last call.
typedef void (*jpatcheranimator_fn)(object *x, void *data, long done, double progress);

// The patcher's animator, made on first use; null for a patcher that is not valid.
RUV_API jpatcheranimator *jpatcheranimator_get(jpatcher *p);
// Adds a task; the first call comes at once when no other task runs, else with the
// next tick. A duration of 0 or less ends the task at that call. -1 for a missing
// animator or object.
RUV_API long jpatcheranimator_addtask(jpatcheranimator *a, object *x, void *data, double duration);
// Drops every task of the object; the object hears nothing more.
RUV_API void jpatcheranimator_canceltasks(jpatcheranimator *a, object *x);

RUV_END_C
