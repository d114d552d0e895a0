// The application's one drag: what is being dragged (items with roles such as a file
// kind, "color" or "url"), what a drop onto the current target would do (actions),
// where it was dropped, and its text form, the only thing the toolkit carries.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

typedef struct _jdrag jdrag;

// The drag, made on first use, emptied for a new drag.
RUV_API jdrag *jdrag_new(void);
// An item that borrows the object.
RUV_API void jdrag_addsource(jdrag *d, object *o, method fn);
// The drag's address as text ("0x..."), in a buffer shared by all calls.
RUV_API const char *jdrag_tostring(jdrag *d);
// The drag the text names, or null for any other text (read without touching the
// address it names unless that is the drag itself).
RUV_API jdrag *jdrag_fromstring(const char *text);
RUV_API long jdrag_itemcount(jdrag *d);
RUV_API long jdrag_actioncount(jdrag *d);
RUV_API object *jdrag_getobject(jdrag *d, long index);
RUV_API void jdrag_clearactions(jdrag *d);
// What action index would do: its message, description and argument (any may be
// null); 0, or -1 when there is no such action.
RUV_API long jdrag_getaction(jdrag *d, long index, symbol **message, const char **description,
                             void **argument);
// Flags bit 0 clear: every item has the role; set: some item has it. 1 or 0.
RUV_API long jdrag_matchdragrole(jdrag *d, symbol *role, long flags);
RUV_API void jdrag_add(jdrag *d, object *o, symbol *message, const char *description, void *argument);
RUV_API void jdrag_add_iterated(jdrag *d, object *o, symbol *message, const char *description,
                                void *argument);
// The standard actions of a drop onto an object: "drag_newobj_message" (read item 0
// into it with the message) and, when the object sits in a box of an unlocked patcher,
// "drag_jbox_connect" (connect a message box holding the message and the item).
RUV_API void jdrag_object_add(jdrag *d, object *o, symbol *message);
// The same for a box: "drag_jbox_message", then "drag_jbox_connect" when unlocked.
RUV_API void jdrag_box_add(jdrag *d, object *box, symbol *message);
// The name of item index ("" without one), in a buffer shared by all calls.
RUV_API const char *jdrag_getitemstring(jdrag *d, long index, long quote, long quoteflags);
// The names of all items, one symbol atom each, in a new array (sysmem_freeptr).
RUV_API void jdrag_attribute_getnames(jdrag *d, long *count, atom **names);
RUV_API void jdrag_getlocation(jdrag *d, long index, double *x, double *y);
// The screen point of the last drop.
RUV_API void jdrag_getglobalcoords(jdrag *d, long *x, long *y);
// The text forms of a colour and of a link or any other dragged text.
RUV_API const char *jdrag_color_tostring(symbol *label, double red, double green, double blue, double alpha);
RUV_API const char *jdrag_url_tostring(const char *text);
// A file drag for these full names: the same drag again when the names are the same
// (is-new 0), else a new one holding one file item per name.
RUV_API jdrag *jdrag_filedrag(long count, atom *names, long *isnew);

// The name of item index reduced to its file name without a patcher document suffix.
RUV_API symbol *jdrag_getitemsymbol(jdrag *d, long index);
// The next box a drop creates goes next to this box (once).
RUV_API void jdrag_setboxlocation(jdrag *d, object *box);
// A box for a drop, made through the controller of the view's patcher as one undoable
// edit at the drop location, 25 units further right and down per item index; the new
// box, or null.
RUV_API object *jdrag_createobject(jdrag *d, object *view, dictionary *box, long index);
// An object box "<classname> <arguments>".
RUV_API object *jdrag_createnewobj(jdrag *d, object *view, const char *classname, const char *arguments,
                                   long index);
// A message box holding the message and the atoms.
RUV_API object *jdrag_createmessage(jdrag *d, object *view, symbol *message, long argc, atom *argv,
                                    long index);
// Performs a drop at (x, y) in the view: the first action, or with several actions and
// the Option key held (or "forcemenu" set) the one picked from a pop-up menu, sent to
// the target as (drag, run index, view, argument), once per item when iterated.
RUV_API void jdrag_process_drop(jdrag *d, object *target, object *view, symbol *kind, double x, double y);

RUV_END_C
