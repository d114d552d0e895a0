// The everyday message objects beside the buses and list builders: shared values and
// named-object proxies, routing and matching, gates, patcher event objects, scripting
// the own patcher, number holders, the number bag, random numbers, the console
// objects and the error listeners, and the legacy creator's rows with table access.
#pragma once

#include "ruv/core.h"
#include "ruv/sysmem.h"

RUV_BEGIN_C

// ---- registration routines (called in order by internals_initclass) ----

RUV_API void loadbang_initclass(void);
RUV_API void value_initclass(void);
RUV_API void print_initclass(void);
RUV_API void abs_initclass(void);
RUV_API void accum_initclass(void);
RUV_API void bag_initclass(void);
RUV_API void closebang_initclass(void);
RUV_API void error_initclass(void);
RUV_API void freebang_initclass(void);
RUV_API void savebang_initclass(void);
RUV_API void gate_initclass(void);
RUV_API void grab_initclass(void);
RUV_API void int_initclass(void);
RUV_API void pvar_initclass(void);
RUV_API void thispatcher_initclass(void);
// Registers "route" (with its alias "routepass") and "messfilt".
RUV_API void route_initclass(void);
RUV_API void switch_initclass(void);
RUV_API void random_initclass(void);
RUV_API void expr_initclass(void);
RUV_API void ifthen_initclass(void);
RUV_API void key_initclass(void);
RUV_API void keyup_initclass(void);
RUV_API void bangbang_initclass(void);
RUV_API void change_initclass(void);
RUV_API void stripnote_initclass(void);
RUV_API void pcontrol_initclass(void);
// Registers "menubar", its item class and the receiver bound to "menubar".
RUV_API void menubar_initclass(void);
RUV_API void active_initclass(void);

// ---- key events ----

// What the focused patcher view hands over for each key: the kernel character, the
// platform key code (-1 for none), the kernel modifier bits and the kernel key code.
// The notifier's listeners hear "key" first; then, unless flags bit 0 is set, every key
// object sends it. 1, or 0 when no key object was ever made.
RUV_API long ruv_unicodekeydown_flags(long character, long code, long modifiers, long independent, long flags);
RUV_API long ruv_unicodekeydown(long character, long code, long modifiers, long independent);
RUV_API long ruv_unicodekeyup(long character, long code, long modifiers, long independent);

// ---- the legacy creator's rows ----

// Adds the built-in rows ("f", "float", "select", "sel", "vtable", "picture",
// "comlet" ...) to the creator class being defined; called by its set-up after its
// default row.
RUV_API void c_qnew_builtins(void);
// The constructors behind those rows.
RUV_API void *float_new(double f);
RUV_API void *select_new(symbol *s, long argc, atom *argv);
RUV_API void *vtable_new(symbol *s, long argc, atom *argv);
RUV_API void *qpicture_new(symbol *s, long argc, atom *argv);
// "swap" and "fswap" (the creation name tells them apart).
RUV_API void *swap_new(symbol *s, long argc, atom *argv);
// Answers 0: the creator class is always built from its set-up.
RUV_API long qnew_getclass(void);

// ---- time bases ----

// The creator row "setclock": name, mode name ("pass", "add", "ext", "interp", "mul",
// "smpte"), factor.
RUV_API void *setclock_new(symbol *s, long argc, atom *argv);
// Clock calls on the time base of a setclock (an object of class "setclock"); given
// none they are the scheduler's own. A delay that is not finite changes nothing.
RUV_API void setclock_fdelay(void *setclock, void *clock, double delay);
RUV_API void setclock_delay(void *setclock, void *clock, long delay);
RUV_API void setclock_unset(void *setclock, void *clock);
RUV_API double setclock_fgettime(void *setclock);
RUV_API void setclock_getftime(void *setclock, double *time);
RUV_API long setclock_gettime(void *setclock);

// ---- files and windows ----

// The creator row "opened": a type filter (four characters, none for any type) and a
// patcher to open when a file arrives.
RUV_API void *opened_new(symbol *type, symbol *patcher);
// Hands a file the loader did not open itself to every opened object whose filter
// takes its type, newest first: 1 when one took it, else 0.
RUV_API long opened_load(const char *name, short path, long type);
// Registers the marker class "onecopy" (main start-up).
RUV_API void onecopy_init(void);
// Loads the document unless a copy of it is open already, and shows it; the document,
// or null.
RUV_API void *onecopy_fileload(const char *name, short path);

// ---- table access ----

// Data handle and size of the "tabledata" object bound to the name: 0, or -1 (outs
// untouched) when nothing or something else is bound there.
RUV_API long table_get(symbol *name, void **handle, long *size);
// Notifies the clients of the "tabledata" object bound to the name: 0, or -1.
RUV_API long table_dirty(symbol *name);
// Kept for older callers: makes no table object from the count 64-bit values of the
// handle; answers null and leaves the handle to the caller.
RUV_API void *tabfromhandle(ruv_handle handle, long count);

// ---- expressions ----

// Compiles the atoms as an expression into an object of the class "expr" with no
// inlets and no outlet; null (after "bad expression ...") on failure. When types is
// given, the type field of types[0..8] receives each input's kind: 0 not used, 1 $i,
// 2 $f, 3 $s, 4 $~. Freed with object_free.
RUV_API void *expr_new(long argc, atom *argv, atom *types);
// Evaluates with at most nine arguments as inputs 1..n (an atom is taken only by an
// input of its type; inputs past argc are 0) into *result (when given): 1, or 0 on
// failure.
RUV_API long expr_eval(void *x, long argc, atom *argv, atom *result);

// ---- error listeners ----

// Appends a listener that receives every posted error as the message "error" with the
// source's "name:" and the words of the error; a listener is listed once.
RUV_API void error_subscribe(object *x);
RUV_API void error_unsubscribe(object *x);

// ---- named-object proxies ----

// Called by the patcher for every registered pvar when a box gets or loses a
// scripting name.
RUV_API void pvar_connectsym(object *pvar, symbol *name);
RUV_API void pvar_disconnectsym(object *pvar, symbol *name);

// ---- load bangs through a patcher tree ----

// Sends "loadbang" to every patcher below the patcher, each after those it contains,
// and to the patcher last. Nothing for null.
RUV_API void loadbang_patcher(object *patcher);

RUV_END_C
