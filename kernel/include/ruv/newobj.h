// The object box ("newobj") that turns typed text into an object, the placeholder
// classes that stand for objects that could not be made ("jbogus", "juibogus"), the
// inlets and outlets a box shows for its inner object (numbering, placement, the
// firing order of an outlet's connections, which connections are allowed), and the
// patcher's cord messages "connect", "disconnect", "remove" and "sendpatchline".
#pragma once

#include "ruv/core.h"
#include "ruv/jbox.h"
#include "ruv/patcher.h"

RUV_BEGIN_C

struct inlet;
struct outlet;

// ---- classes ----

// Registers "newobj" (alias "newex") in "box"; a second call does nothing.
RUV_API void jnewobj_initclass(void);
// Registers "jbogus" and "juibogus" in "box"; a second call does nothing.
RUV_API void jbogus_initclass(void);

// ---- box inlets and outlets ----

// Makes `inner` the box's object and gives the box its inlets and outlets (an object
// answering "imbed" is told "imbed" with the box instead). Null clears it.
RUV_API void jbox_setinlet(jbox *b, object *inner);
// Sets drawfirstin unless the object's class has no first inlet, then jbox_io.
RUV_API void jbox_iosetup(jbox *b, object *inner);
// Re-reads the inner object's inlets and outlets.
RUV_API void jbox_io(jbox *b);
// Inlet n: the inner object itself for 0 when the box shows its first inlet, else a
// proxy inlet record; null when there is none.
RUV_API void *jbox_getinlet(jbox *b, long n);
RUV_API struct outlet *jbox_getoutlet(jbox *b, long n);
RUV_API long jbox_numinlets(jbox *b);
RUV_API long jbox_numoutlets(jbox *b);
// 1-based position of a proxy inlet (an outlet) of the inner object; 0 when absent.
RUV_API long jbox_getinletindex(jbox *b, void *in);
RUV_API long jbox_getoutletindex(jbox *b, struct outlet *o);
// The rectangle of inlet (outlet, with `outlets` set) `index` relative to the box's
// top-left corner. 0, or -1 for a null box or rectangle or an index beyond the count.
RUV_API ruv_err jbox_ioplacement(jbox *b, object *view, long index, rect *r, double *extra, long outlets);
// The narrowest width that shows all inlets and outlets (0 without a patcher).
RUV_API double jbox_iowidth(jbox *b);
// Re-orders an outlet's connections by the position of their receivers: right to
// left, at the same x bottom to top, equal positions keeping their order.
RUV_API void jbox_sort_outlet(jbox *b, struct outlet *o);
// The box showing an object (the inner object of a box, or a box itself); null.
RUV_API jbox *jbox_fromobject(object *o);
// Whether outlet `outletindex` of `outletbox` may connect to inlet `inletindex` of
// `inletbox`; -1 means any. 1 or 0.
RUV_API long jbox_outletcanconnecttoinlet(jbox *inletbox, jbox *outletbox, long outletindex, long inletindex);
RUV_API long jbox_outletcanconnect(jbox *b, jbox *other, long outletindex);
RUV_API long jbox_inletcanconnect(jbox *b, jbox *other, long inletindex);
// Non-zero when a cord of the patcher starts at outlet `index` (with `outlets`) or
// ends at inlet `index` of the box.
RUV_API long jbox_io_isconnected(jbox *b, long index, long outlets);

// ---- placeholders ----

// A placeholder box for a class that could not be made: keeps every key of the box
// dictionary, posts "%s: no such object" on itself. Null when it cannot be made.
RUV_API object *jpatcher_makejuibogus(jpatcher *x, symbol *classname, dictionary *boxd);
// Grows the placeholder's inner object until inlet (outlet) n exists; answers it.
RUV_API void *jbogus_makeinlet(jbox *b, long n);
RUV_API struct outlet *jbogus_makeoutlet(jbox *b, long n);
// The class a placeholder box stands for (null for other boxes).
RUV_API symbol *juibogus_getrealclass(object *box);

// ---- the object box ----

// 1 when the box's text starts with "p" or "patcher".
RUV_API long jnewobj_containspatcher(jbox *b);
// 1 when the object box's text made no object and a placeholder stands in.
RUV_API long jnewobj_creationfailed(object *box);
// The box's text as one string (empty for none); the caller frees it with sysmem_freeptr.
RUV_API char *jnewobj_gettext(object *box);
// Re-evaluates the box with new text: keeps the object (a class that re-evaluates
// in place, or a subpatcher) or replaces the box by a new one with the same id.
// Answers the box that holds the text afterwards (null when it could not be made).
RUV_API object *jnewobj_settext(object *box, const char *text);
// Typed words replaced by a whole text.
RUV_API void substitute_set(symbol *name, long argc, atom *argv);
RUV_API const char *substitute_lookup(symbol *name, const char *text);
// The words typed into object boxes, newest first (at most 20), as one list.
RUV_API long jnewobj_history(long max, symbol **words);
// The standard keys of a legacy box line "x y width font-number text...": the
// patching rectangle (height 0: the box fits its text), the font size of the font
// number, the line count of the patcher bound to "#P", and the text. A class's
// "stdargs" method can be this function.
RUV_API void jnewobj_stdargs(dictionary *d, symbol *s, long argc, atom *argv);

// ---- cord messages of the patcher ----

// "connect": source outlet destination inlet [colour]; boxes as objects or as indices
// counted from the newest box. 0 or -1.
RUV_API long jpatcher_connect(jpatcher *x, symbol *s, long argc, atom *argv);
RUV_API long jpatcher_disconnect(jpatcher *x, symbol *s, long argc, atom *argv);
RUV_API long jpatcher_sendpatchline(jpatcher *x, symbol *s, long argc, atom *argv);
RUV_API long jpatcher_remove(jpatcher *x, symbol *s, long argc, atom *argv);
// 0, or -1 when no cord was made.
RUV_API long jpatcher_connectobj(jpatcher *x, object *b1, long outlet, object *b2, long inlet, long unused,
                                 long color, long hidden);
// "freelinesconnectedto": frees every cord of the patcher plugged into that inlet or
// outlet of the box (the port going away); with the flag the port goes too and the box
// catches up with its remaining ports.
RUV_API void jpatcher_freelinesconnectedto(jpatcher *x, object *box, long flag, void *port);
// The box an atom names: a box object, an id symbol, a scripting name.
RUV_API object *jpatcher_boxfromatom(jpatcher *x, atom *a);
// Adds the cord messages to the patcher class (before it registers).
RUV_API void jpatcher_register_connect_methods(ruvclass *c);

RUV_END_C
