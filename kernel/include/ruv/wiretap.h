// Watchpoints: a monitor on one patch cord's connection that, while message tracing
// is on, records the messages passing (the last one, a count, a ring of the atoms),
// may post them to the console and carries the flag the message debugger stops on.
// Numbered 1 to 1000 and listed in one list in number order. Creation, flag changes,
// removal and the list belong to the main thread; the recorder runs on whichever
// thread sends through the outlet.
#pragma once

#include "ruv/core.h"
#include "ruv/outlet.h"

RUV_BEGIN_C

// Action flags of a watchpoint.
enum {
    WIRETAP_FLAG_WATCH = 0x1,  // the connection calls the recorder
    WIRETAP_FLAG_BREAK = 0x2,  // the message debugger stops at the connection
    WIRETAP_FLAG_PRINT = 0x4   // recorded messages are posted (with WIRETAP_FLAG_WATCH)
};

// Registers "wiretap", "history" and the classes of the watchpoints window (once).
RUV_API void wiretap_initclass(void);
// A watchpoint on the connection of the outlet to receiver, numbered with the
// requested number when it is free (else the lowest free one, 0 when none is).
RUV_API object *wiretap_new(outlet *o, object *src, object *dst, void *receiver, object *patcher,
                            object *cord, long id, long flags);
// Takes the monitor off its connection; the cord calls it before freeing the watchpoint.
RUV_API void wiretap_remove(object *x);
RUV_API void wiretap_setflags(object *x, long flags);
// The recorder: called by the connection with each message while bit 1 is set.
RUV_API void wiretap_monitor(object *x, symbol *selector, long count, atom *atoms);
RUV_API void wiretap_info(object *x, object **src, long *id);
RUV_API long wiretap_count(void);
// Tells every cord with a watchpoint, and the open watchpoints window, to redraw.
RUV_API void wiretap_redraw(void);
// The watchpoints in number order: the n-th (from 0), or null.
RUV_API object *wiretap_nth(long n);
// Each watchpoint's message count and the atoms of its history.
RUV_API long wiretap_getcount(object *x);
RUV_API void wiretap_resetcount(object *x);
RUV_API long wiretap_gethistoryon(object *x);
RUV_API void wiretap_sethistoryon(object *x, long on);
RUV_API object *wiretap_gethistory(object *x);
RUV_API object *wiretap_getcord(object *x);
RUV_API object *wiretap_getpatcher(object *x);
RUV_API symbol *wiretap_getsenderclass(object *x);
// The history's text forms read under the watchpoint's lock (safe while it records).
RUV_API void wiretap_historytext(object *x, long n, long size, char *text);
RUV_API long wiretap_historycount(object *x);
RUV_API void wiretap_clearhistory(object *x);
RUV_API void wiretap_openhistory(object *x);

// The history ring of atoms.
RUV_API object *history_new(long capacity);
RUV_API void history_free(object *x);
RUV_API void history_appendatom(object *x, const atom *a);
// The atoms before the newest one, newest first (n of them, 3 for 0, at most 16).
RUV_API void history_textrecent(object *x, long n, long size, char *text);
// The whole history oldest first; with *size 0 the text is allocated and *size set.
RUV_API void history_totext_count(object *x, long n, long flags, long *size, char **text);
RUV_API void history_open(object *x, symbol *title);
// The atoms held, their capacity and the index of the oldest once the ring filled.
RUV_API long history_getcount(object *x);
RUV_API long history_getstart(object *x);
RUV_API void history_clear(object *x);

// The watchpoints window: opens it or brings it to the front; redraws its rows.
RUV_API void tapcontroller_show(void);
RUV_API void tapcontroller_redraw(void);
// Removes every watchpoint: one undoable step "Remove Watchpoint" per patcher.
RUV_API void wiretap_removeall(void);
// The window's table box (null before the window is made), its row count (-1
// without one) and its n-th row object.
RUV_API object *tapviewer_get(void);
RUV_API long tapviewer_rowcount(void);
RUV_API object *tapviewer_row(long n);
// A row for the watchpoint at the end of the table box given, or of the window's one
// when null; nothing without a table box or for what is no watchpoint.
RUV_API void tapviewer_addwiretap(object *wiretap, object *tapviewer);
// A row object of the watchpoint for the table box, attached to the watchpoint and not
// yet in the table (the watchpoint's end frees it); null for what is no table box or
// no watchpoint.
RUV_API object *tapdisplay_new(object *tapviewer, object *wiretap);
// Removes the row's watchpoint from its cord, as one undoable step "Remove Watchpoint";
// nothing for what is no row.
RUV_API void tapdisplay_remove(object *row);

RUV_END_C
