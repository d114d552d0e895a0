// The editing controller of a patcher: every undoable edit runs inside one of its
// transactions, which collect the edit's do and undo invocations into one command
// of the patcher's undo manager; rapid repetitions of a named edit merge into one
// undo step, and the patcher's dirty state follows the serial numbers.
#pragma once

#include "ruv/core.h"
#include "ruv/undomanager.h"

RUV_BEGIN_C

typedef struct _jpatchercontroller jpatchercontroller;
struct _jpatcher;

// A transaction begun this soon (ms) after the last push, with the same name as the
// top command, continues that command.
#define JPATCHERCONTROLLER_MERGETIME 200.0

RUV_API void jpatchercontroller_initclass(void);
RUV_API jpatchercontroller *jpatchercontroller_new(struct _jpatcher *patcher);
RUV_API struct _jpatcher *jpatchercontroller_getpatcher(jpatchercontroller *c);
RUV_API undomanager *jpatchercontroller_getundomanager(jpatchercontroller *c);
// The open command, or null.
RUV_API undoable_command *jpatchercontroller_currentcommand(jpatchercontroller *c);

RUV_API long jpatchercontroller_begintransaction(jpatchercontroller *c, const char *name);
// 0, or -1 when no transaction is open.
RUV_API long jpatchercontroller_endtransaction(jpatchercontroller *c);
RUV_API long jpatchercontroller_canceltransaction(jpatchercontroller *c, char undo);
// Named by the command's label (the menu's label, a space and the command's).
RUV_API long jpatchercontroller_begintransaction_command(jpatchercontroller *c, symbol *command);
RUV_API long jpatchercontroller_begintransaction_submenu_command(jpatchercontroller *c, symbol *menu,
                                                                 symbol *command);
RUV_API long jpatchercontroller_begintransaction_localized(jpatchercontroller *c, symbol *key);
RUV_API long jpatchercontroller_renametransaction_localized(jpatchercontroller *c, symbol *key);
RUV_API long jpatchercontroller_wrapper_begin(jpatchercontroller *c, symbol *key);
RUV_API long jpatchercontroller_wrapper_end(jpatchercontroller *c, long discard);
RUV_API long jpatchercontroller_insidetransaction(jpatchercontroller *c);
RUV_API long jpatchercontroller_currenttransactionisempty(jpatchercontroller *c);
RUV_API long jpatchercontroller_canundo(jpatchercontroller *c);
RUV_API long jpatchercontroller_canredo(jpatchercontroller *c);
RUV_API const char *jpatchercontroller_topundoname(jpatchercontroller *c);
RUV_API const char *jpatchercontroller_topredoname(jpatchercontroller *c);
RUV_API int64_t jpatchercontroller_topserialnumber(jpatchercontroller *c);
RUV_API symbol *jpatchercontroller_topundocategory(jpatchercontroller *c);
RUV_API symbol *jpatchercontroller_topredocategory(jpatchercontroller *c);
RUV_API void jpatchercontroller_undo(jpatchercontroller *c);
RUV_API void jpatchercontroller_redo(jpatchercontroller *c);
RUV_API void jpatchercontroller_setpatcherview(jpatchercontroller *c, object *view);
// Replaces both undo stacks from the "undo" entry of the dictionary.
RUV_API void jpatchercontroller_restoreundofromdictionary(jpatchercontroller *c, dictionary *d);
RUV_API void jpatchercontroller_undo_or_redo_to_position(jpatchercontroller *c, double position);

// ---- the editor log: the unsaved commands kept on disk while there are any ----

// The path id of the per-user folder of editor logs (made when missing), 0 when none.
RUV_API short jpatchercontroller_geteditorlogspath(void);
// Makes the controller's log file, "stack-<date>_<time>.log" with "[n]" before the
// extension when that name is taken, unless it has one.
RUV_API void jpatchercontroller_createlogfile(jpatchercontroller *c);
// The log file's folder (0 when there is none) and name; either may be null.
RUV_API void jpatchercontroller_getlogfilepath(jpatchercontroller *c, short *path, char *name);
// Adopts an existing file of the editor-logs folder as the log; anything else is ignored.
RUV_API void jpatchercontroller_setlogfilename(jpatchercontroller *c, const char *name);
// Deletes the log file; with `notify` the patcher tells the workspace.
RUV_API void jpatchercontroller_deletelogfile(jpatchercontroller *c, char notify);
// Replays the unsaved edits of the adopted log file onto the document just read.
RUV_API void jpatchercontroller_restorependingchanges(jpatchercontroller *c);
// After a restored patcher has loaded: each patcher of its tree whose edits came back
// from the log is shown, with an error saying so (only while a workspace restore runs).
RUV_API void jpatchercontroller_notifyloadfinished(jpatchercontroller *c);

// The clock transactions are timed with (milliseconds); null restores the system
// timer. For tests that need exact times.
typedef double (*jpatchercontroller_clock_fn)(void);
RUV_API void jpatchercontroller_setclock(jpatchercontroller_clock_fn now);

// Where the names of edits made by commands come from: the text shown for a command
// (kind JPATCHERCONTROLLER_LABEL_COMMAND) or a menu (JPATCHERCONTROLLER_LABEL_MENU),
// or null when there is none. The application registers it once it has read its
// interface; without it, or without a text, the bare name names the edit.
enum { JPATCHERCONTROLLER_LABEL_COMMAND = 0, JPATCHERCONTROLLER_LABEL_MENU = 1 };
typedef symbol *(*jpatchercontroller_label_fn)(symbol *name, long kind);
RUV_API void jpatchercontroller_setlabelsource(jpatchercontroller_label_fn source);

RUV_END_C
