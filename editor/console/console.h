// The console's C interface: posting a row from any thread, the console object
// "ruvwindow" (row store, tables, notifications), its text forms, finding a row's
// object again, and the capture hook that sees every row on the posting thread.
#pragma once

#include "kernel/sched/post_dictionary.h"
#include "ruv/core.h"

RUV_BEGIN_C

typedef struct _ruvwindow ruvwindow;
typedef struct _postrow Postrow;

// The post queue's default and smallest capacity; one slot always stays empty.
#define RUVWINDOW_QUEUESIZE 10000
// Rows one drain pass takes from the queue.
#define RUVWINDOW_DEQUEUESIZE 128

// A console row as the capture hook sees it. The strings live only for the call.
typedef struct console_row {
    object *obj;         // the row's object (the referent of an "info" post), or null
    const char *source;  // the row's reference name, "" when none
    long kind;           // stored kind: 0 post, 1 error, 2 warning, 3 bug
    long flags;          // line flags: 7 text, 23 dictionary
    const char *text;    // the row's text without trailing line ends
} console_row;

// The name rows of the object are shown with: its "postname" answer when that is a
// non-empty symbol, else its class name; the empty symbol for no or a freed object.
RUV_API symbol *console_sourcename(object *obj);

// Makes a console row of the text (never written to; null posts an empty row) and
// queues it for the main thread. Safe from any thread.
RUV_API void object_poststring(object *obj, long kind, long flags, const char *text);

// Called inside object_poststring on the posting thread once the row is made. A
// nonzero answer keeps the row out of the queue.
typedef long (*console_hook)(void *arg, const console_row *row);
// Installs the hook (null removes it). When it returns, no thread is still inside
// the previous hook.
RUV_API void console_sethook(console_hook fn, void *arg);
RUV_API void console_gethook(console_hook *fn, void **arg);

// Rows of kind 1 (errors), 2 (warnings) or 3 (bugs) posted so far; 0 for others.
RUV_API int64_t console_rowcount(long kind);

// Shows the console window (nothing without a display) and sets the saved flag that
// opens it at the next start-up.
RUV_API void ruvwindowcontroller_showstandalone(void);
// Shows the output of one object: the console of its patcher window's side bar, or
// while there are none, the standalone console filtered to it.
RUV_API void ruvwindow_showoutput(object *obj);
// Clears the console from any thread (the clear runs on the main thread).
RUV_API void ruvwindowcontroller_clearall(void);
// Makes every row of the freed object forget it. The object layer calls it for every
// object it frees; it costs one load for objects that never posted.
RUV_API void object_consolepurge(object *obj);

// ---- the console object -------------------------------------------------------------

// Registers "ruvwindow", makes the one console and binds it to "__ruvwindow__".
// Nothing when the console exists.
RUV_API void ruvwindow_initclass(void);
// Writes out the rows still queued (headless), then frees the console. Posts after
// it go straight to standard output.
RUV_API void ruvwindow_shutdown(void);
// The console, or null before it is made and after shutdown.
RUV_API ruvwindow *ruvwindow_get(void);
// Patcher views attach while visible, to hear "ruvwindow_updated".
RUV_API void ruvwindow_attach(object *patcherview);
RUV_API void ruvwindow_detach(object *patcherview);
// Removes the given rows from the store (rows not in it are skipped), then "clear".
RUV_API void ruvwindow_delete(ruvwindow *x, long count, Postrow **rows);
// Sets the queue's capacity (main thread); below RUVWINDOW_QUEUESIZE is refused (-1).
// Rows waiting in the queue are dropped.
RUV_API long ruvwindow_setqueuesize(long n);
RUV_API long ruvwindow_getqueuesize(void);
// Rows a drain pass takes; below RUVWINDOW_DEQUEUESIZE is refused (-1).
RUV_API long ruvwindow_setdequeuesize(long n);

// Rows in the store and the row at an index (null past the end or below 0).
RUV_API long ruvwindow_getsize(ruvwindow *x);
RUV_API Postrow *ruvwindow_getrow(ruvwindow *x, long index);
// Store counts by class name, by object, and whether a patcher is in the table.
RUV_API long ruvwindow_classcount(ruvwindow *x, symbol *classname);
RUV_API long ruvwindow_objectcount(ruvwindow *x, object *obj);
RUV_API long ruvwindow_haspatcher(ruvwindow *x, object *patcher);

// ---- rows ----------------------------------------------------------------------------

// The row's object while it still lives, else null.
RUV_API object *postrow_getobject(Postrow *row);
RUV_API symbol *postrow_getrefname(Postrow *row);
RUV_API const char *postrow_gettext(Postrow *row);
RUV_API long postrow_getkind(Postrow *row);
RUV_API long postrow_getflags(Postrow *row);
RUV_API int64_t postrow_getbadge(Postrow *row);
RUV_API double postrow_gettime(Postrow *row);
RUV_API symbol *postrow_getclassname(Postrow *row);

// ---- text forms ----------------------------------------------------------------------

// The rows as text, one line each ("name: text", or the text alone), in a new block
// the caller frees with sysmem_freeptr. The console argument is unused.
RUV_API char *ruvwindow_gettext(ruvwindow *x, long count, Postrow **rows);
// The whole store as text, copied into the handle (resized to fit, NUL-terminated).
RUV_API long ruvwindow_getalltext(ruvwindow *x, char **handle);

// ---- finding an object again ---------------------------------------------------------

RUV_API object *object_patcher(object *obj);
RUV_API object *object_reveal(object *obj, long open);
RUV_API void object_show(long count, object **objs, object *data);
RUV_API void object_show_ifvisible(long count, object **objs, object *data);
RUV_API void object_tinge(object *view, long count, object **objs, object *data);
RUV_API void object_inspect(long count, object **objs);
RUV_API void object_select(void *ignored, Postrow *row);
RUV_API void postrow_reveal(Postrow *row);
RUV_API void postrow_select(Postrow *row);

RUV_END_C
