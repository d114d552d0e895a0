// The console's row queue: object_poststring makes a row and queues it from any
// thread; the main thread drains the queue into the console (headless: standard
// output). A capture hook sees every row synchronously on the posting thread.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Capacity of the post queue; rows posted while it is full are lost and counted.
#define CONSOLE_QUEUE_SIZE 8192

// A console row as the hook and the drain sink see it. The strings live only for
// the duration of the call.
typedef struct console_row {
    object *obj;         // posting object, or null
    const char *source;  // class name of the object, "" when none
    long kind;           // 0 post, 1 error, 2 warning, 3 bug
    long flags;          // 7 text, 23 dictionary
    const char *text;
} console_row;

// The name a row of the object is shown with: what its "postname" method answers
// (an untyped void fn(object *, symbol **out); a named print object gives its name),
// else its class name; the empty symbol for no object.
RUV_API symbol *console_sourcename(object *obj);

// Makes a console row and queues it. Safe from any thread.
RUV_API void object_poststring(object *obj, long kind, long flags, const char *text);

// Called inside object_poststring on the posting thread, after the row is counted.
// A nonzero answer keeps the row out of the queue.
typedef long (*console_hook)(void *arg, const console_row *row);
// Installs the hook (null removes it). When it returns, no thread is still inside
// the previous hook.
RUV_API void console_sethook(console_hook fn, void *arg);
RUV_API void console_gethook(console_hook *fn, void **arg);

// Where drained rows go. Without a sink (no console window) rows are written to
// standard output, one line each: "source: text", or the text alone.
typedef void (*console_sink)(void *arg, const console_row *row);
RUV_API void console_setsink(console_sink fn, void *arg);

// Takes the queued rows (at most one queue's worth) on the calling thread and
// hands them to the sink; reports lost rows once. Answers the number of rows taken.
RUV_API long console_drain(void);

// Rows of kind 1 (errors), 2 (warnings) or 3 (bugs) counted so far; 0 for others.
RUV_API int64_t console_rowcount(long kind);

// Shows the console window; without a window there is nothing to show.
RUV_API void ruvwindowcontroller_showstandalone(void);
// Removes the object's rows from the console; nothing to do in this build.
RUV_API void object_consolepurge(object *obj);

// The dictionary as indented text, one key and its value per line, in a new block the
// caller frees with sysmem_freeptr. 0, or non-zero with *text null.
RUV_API long dictionary_stringify(dictionary *d, char **text);

RUV_END_C
