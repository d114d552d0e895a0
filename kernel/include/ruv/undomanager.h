// Undo and redo of patcher edits: invocations (recorded message sends), undoable
// commands (a named pair of do and undo lists with a serial number) and the undo
// manager that keeps one patcher's undo and redo stacks, numbers the commands and
// keeps their log form for crash recovery. Main thread only.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

typedef struct _invocation invocation;
typedef struct _undoable_command undoable_command;
typedef struct _undomanager undomanager;

// True when the new invocation stands for the same item as the existing one.
typedef long (*invocation_match_fn)(invocation *existing, invocation *added);
// A hashable key of the invocation's item, or null.
typedef void *(*invocation_key_fn)(invocation *inv);

// The lists of a command, for undoable_command_add_invocation.
enum { UNDOABLE_LIST_DO = 0, UNDOABLE_LIST_UNDO = 1 };
// Flags of undoable_command_add_invocation: which of two matching invocations keeps
// its place and contents. The do-list flag (or the keep-latest flag) lets the latest
// contents win; the undo-list flag, or no flag, keeps the earliest.
enum { UNDOABLE_KEEP_LATEST = 1, UNDOABLE_FLAG_DOLIST = 2, UNDOABLE_FLAG_UNDOLIST = 4 };

// Registers "invocation", "undoable_command" and "undomanager" in "nobox".
RUV_API void undomanager_initclass(void);

// ---- invocations ----

// The atoms are copied; objects among them then belong to the invocation.
RUV_API invocation *invocation_new(object *target, symbol *message, long count, atom *atoms);
RUV_API void invocation_invoke(invocation *inv);
// An independent copy, objects among the arguments cloned.
RUV_API invocation *invocation_clone(invocation *inv);
RUV_API object *invocation_gettarget(invocation *inv);
RUV_API symbol *invocation_getmessage(invocation *inv);
RUV_API long invocation_getargs(invocation *inv, atom **atoms);

// ---- commands ----

RUV_API undoable_command *undoable_command_new(const char *name);
RUV_API void undoable_command_setname(undoable_command *cmd, const char *name);
RUV_API const char *undoable_command_getname(undoable_command *cmd);
RUV_API void undoable_command_set_category(undoable_command *cmd, symbol *category);
RUV_API symbol *undoable_command_get_category(undoable_command *cmd);
RUV_API int64_t undoable_command_getserialnumber(undoable_command *cmd);
RUV_API long undoable_command_getdocount(undoable_command *cmd);
RUV_API long undoable_command_getundocount(undoable_command *cmd);
// How many invocations were added so far, those merged into earlier ones included:
// a command reopened for merging that gained nothing can go back unchanged.
RUV_API long undoable_command_getchangecount(undoable_command *cmd);
// The command takes the invocation (and frees it when it merges into an earlier one).
RUV_API void undoable_command_add_do_invocation(undoable_command *cmd, invocation *inv,
                                                invocation_match_fn match, invocation_key_fn key);
RUV_API void undoable_command_add_undo_invocation(undoable_command *cmd, invocation *inv,
                                                  invocation_match_fn match, invocation_key_fn key);
RUV_API void undoable_command_add_invocation(undoable_command *cmd, long list, long flags, invocation *inv,
                                             invocation_match_fn match, invocation_key_fn key);
// Clones of the other command's undo invocations go in front of this command's undo
// list, in the other command's order, so that they run first.
RUV_API void undoable_command_append_command_undo_invocations(undoable_command *cmd, undoable_command *other);
// Drops the lookup tables used while the command is recorded.
RUV_API void undoable_command_discardkeys(undoable_command *cmd);
RUV_API void undoable_command_do(undoable_command *cmd);
RUV_API void undoable_command_undo(undoable_command *cmd);
// The log form {"name", "serialnumber", "do_invocations", "undo_invocations"}.
RUV_API void undoable_command_appendtodictionary(undoable_command *cmd, dictionary *d);
RUV_API undoable_command *undoable_command_new_fromdictionary(dictionary *d, object *target);

// ---- the manager ----

RUV_API undomanager *undomanager_new(object *owner);
RUV_API object *undomanager_getowner(undomanager *m);
// Numbers the command (one above the highest so far), puts it on top of the undo
// stack and empties the redo stack.
RUV_API void undomanager_pushundoablecommand(undomanager *m, undoable_command *cmd);
// Takes the top command off the undo stack without running it (null when empty).
RUV_API undoable_command *undomanager_popundoablecommand(undomanager *m);
// Puts a command taken off the top back unchanged: its serial number and the redo
// stack stay as they are.
RUV_API void undomanager_returnundoablecommand(undomanager *m, undoable_command *cmd);
// 0, or -1 when the stack is empty.
RUV_API long undomanager_undo(undomanager *m);
RUV_API long undomanager_redo(undomanager *m);
RUV_API long undomanager_canundo(undomanager *m);
RUV_API long undomanager_canredo(undomanager *m);
RUV_API long undomanager_undocount(undomanager *m);
RUV_API long undomanager_redocount(undomanager *m);
// Never null: "" when the stack is empty.
RUV_API const char *undomanager_topundoname(undomanager *m);
RUV_API const char *undomanager_topredoname(undomanager *m);
RUV_API symbol *undomanager_topundocategory(undomanager *m);
RUV_API symbol *undomanager_topredocategory(undomanager *m);
// The top undo command's serial number; with an empty undo stack the saved one.
RUV_API int64_t undomanager_topserialnumber(undomanager *m);
RUV_API int64_t undomanager_getsavedserialnumber(undomanager *m);
RUV_API void undomanager_setsavedserialnumber(undomanager *m, int64_t serial);
RUV_API long undomanager_insideundo(undomanager *m);
RUV_API long undomanager_inside_undo_or_redo(undomanager *m);
RUV_API long undomanager_inside_loadfromlogfile(undomanager *m);
RUV_API undoable_command *undomanager_currentcommand(undomanager *m);
// Raises or lowers the inside-undo mark (for a cancelled transaction's undo).
RUV_API void undomanager_setinsideundo(undomanager *m, long inside);
// Asks for the undo log to be written at the next main-thread run.
RUV_API void undomanager_updatelogfile(undomanager *m);
// Appends "undo" {"savedserialnumber", "undostack", "redostack"}; without `all` only
// the commands between the document's saved state and the present (the owner answers
// "getsavedserialnumber" with the patcher's saved serial number). -1 when no command
// is written.
RUV_API long undomanager_appendtodictionary(undomanager *m, dictionary *d, long all);
// Replaces both stacks from the "undo" entry of the dictionary; -1 without one.
RUV_API long undomanager_fromdictionary(undomanager *m, dictionary *d);
// With empty stacks, reads the owner's log file and brings the document just read to
// the state the log was written in: commands undone since the save are undone again,
// commands made since are redone. A log that cannot be read changes nothing.
RUV_API void undomanager_loadfromlogfile(undomanager *m);

RUV_END_C
