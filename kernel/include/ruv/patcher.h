// Patchers: the object that owns the boxes and patch cords of one document or
// subpatcher, its views and its scheduler. Making and freeing patchers, their box,
// cord and view lists, box ids, the dictionary form (the JSON document), boxes and
// cords made from dictionaries, notifications to the views, redraw, the load-time,
// close-time and free-time passes, the walkers over boxes and patchers, and the
// start-up of the patcher layer.
#pragma once

#include "ruv/core.h"
#include "ruv/jpatcher_api.h"

RUV_BEGIN_C

// A patcher: an object of class "jpatcher" ("nobox"). Opaque.
typedef struct _jpatcher jpatcher;
struct _jbox;

// ---- start-up ----

// Makes the patcher symbols, registers the classes of the patcher layer and the
// patcher document opener; a second call does nothing.
RUV_API void jpatcher_api_init(void);
RUV_API void jpatcher_syms_init(void);
RUV_API void jpatcher_initclass(void);
RUV_API void jpatchline_initclass(void);
// Tells the application object (bound to "ruv") that ".json" files are 'JSON'.
RUV_API void jpatcher_registerfileformats(void);
// Frees the global patcher-name table and what the drawing API holds (a quit task).
RUV_API void jpatcher_quittask(void);

// ---- making, freeing, hierarchy ----

// Makes a patcher: no atoms; one object atom holding the document dictionary (the
// dictionary with "patcher", or the patcher dictionary itself); or the legacy numbers
// x y width height locked visible. Null when it cannot be made.
RUV_API jpatcher *jpatcher_new(symbol *s, long argc, atom *argv);
RUV_API void jpatcher_free(jpatcher *x);
RUV_API void jpatcher_initdefaults(jpatcher *x);
RUV_API jpatcher *jpatcher_getparentpatcher(jpatcher *x);
RUV_API jpatcher *jpatcher_gettoppatcher(jpatcher *x);
// 1 while the patcher is being built inside a loading event context.
RUV_API long jpatcher_is_tlp_loading(jpatcher *x);
RUV_API long jpatcher_getconstructing(jpatcher *x);
RUV_API long jpatcher_getfreed(jpatcher *x);
// The patcher's id, "pat-N", and the patcher of an id.
RUV_API symbol *jpatcher_getpatcherid(jpatcher *x);
RUV_API jpatcher *jpatcher_frompatcherid(symbol *id);
RUV_API long jpatcher_instancecount(void);

// ---- boxes, cords and views ----

RUV_API void jpatcher_linkbox(jpatcher *x, object *box);
RUV_API void jpatcher_unlinkbox(jpatcher *x, object *box);
RUV_API void jpatcher_linkline(jpatcher *x, object *line);
RUV_API void jpatcher_unlinkline(jpatcher *x, object *line);
RUV_API void jpatcher_linkview(jpatcher *x, object *view);
RUV_API void jpatcher_unlinkview(jpatcher *x, object *view);
// A new "obj-N" id no box of the patcher has.
RUV_API symbol *jpatcher_newobjid(jpatcher *x);
RUV_API object *jpatcher_getboxfromid(jpatcher *x, symbol *id);
// As getboxfromid; "obj-7.2" also finds box obj-7 and hands back its second
// subpatcher through *subpatcher.
RUV_API object *jpatcher_getboxfromid_ex(jpatcher *x, symbol *id, jpatcher **subpatcher);
RUV_API object *jpatcher_getboxfromvarname(jpatcher *x, symbol *varname);
// Index 0 is the newest box.
RUV_API object *jpatcher_getnthobject(jpatcher *x, long index);
// All boxes, newest first; the caller frees *boxes with sysmem_freeptr.
RUV_API ruv_err jpatcher_getboxes(jpatcher *x, long *count, atom **boxes);
RUV_API long jpatcher_getboxcount(jpatcher *x);
RUV_API long jpatcher_getlinecount(jpatcher *x);
RUV_API object *jpatcher_getnthline(jpatcher *x, long index);
RUV_API long jpatcher_getviewcount(jpatcher *x);
RUV_API object *jpatcher_getnthview(jpatcher *x, long index);
// Showing: makes a window view when no view owns a window (only with a display),
// tells the views "vis" and answers the first view. front/frontnocheck defer it.
RUV_API object *jpatcher_vis(jpatcher *x);
RUV_API object *jpatcher_vis_imp(jpatcher *x, long front);
RUV_API void jpatcher_front(jpatcher *x);
RUV_API void jpatcher_frontnocheck(jpatcher *x);
// A new view of the patcher (with an owner when given); a view without a holder
// for a box that shows the patcher.
RUV_API object *jpatcher_makeview(jpatcher *x, object *owner);
RUV_API object *jpatcher_getboxview(jpatcher *x);
// The first view that qualifies: flags 1 visible, 2 with a window frame, 4 ask the
// enclosing patchers when this one has none.
RUV_API object *jpatcher_getview(jpatcher *x, long flags);
// A box id of a pasted dictionary and the id its box was given, for the current
// paste; jpatcher_getnamechange answers the id itself when it was kept.
RUV_API void jpatcher_appendnamechange(jpatcher *x, symbol *oldid, symbol *newid);
RUV_API symbol *jpatcher_getnamechange(jpatcher *x, symbol *id);
// The current mark bit of nested box marks (0 when none is pushed).
RUV_API uint64_t jpatcher_tempmark(jpatcher *x);

// ---- temporary marks and connectivity ----

// Marks nest one bit per level (up to 63): push takes a new bit, pop gives back the
// enclosing one. A marking operation pushes, clears the new bit in every box
// (jpatcher_box_cleartemp), marks its set, walks, and pops before it returns.
RUV_API void jpatcher_box_pushtemp(jpatcher *x);
RUV_API void jpatcher_box_poptemp(jpatcher *x);
RUV_API void jpatcher_box_cleartemp(jpatcher *x);
RUV_API void jbox_cleartemp(struct _jbox *b, jpatcher *x);
typedef struct _jbox_tempcounter {
    jpatcher *patcher;
    long count;
} jbox_tempcounter;
RUV_API void jbox_counttemp(struct _jbox *b, jbox_tempcounter *counter);
// Marks every box an atom names (a box, an object shown in a box, a box id or
// scripting name); the others are skipped. Outside a push: a console error, nothing.
RUV_API void jpatcher_box_marktemp(jpatcher *x, long count, atom *boxes);
RUV_API void jpatcher_box_settemp(jpatcher *x, struct _jbox *b, long flag);
RUV_API uint64_t jpatcher_box_checktemp(jpatcher *x, struct _jbox *b);
// Cords carry a plain flag, not nested: set for each cord (or cord moniker) given.
RUV_API void jpatcher_patchline_marktemp(jpatcher *x, long count, atom *lines);
RUV_API void jpatchline_cleartemp(object *line);
RUV_API void jpatchline_counttemp(object *line, long *count);
RUV_API long jpatchline_checktemp(object *line);
// The cords with both ends, either end, the destination or the source in the set of
// boxes, in cord-list order, in a new array the caller frees with sysmem_freeptr.
// 0 (count 0 and a null array when none match); -1 for a null result pointer; -4
// with count 0 and a null array when the array cannot be allocated.
RUV_API ruv_err jpatcher_getfullyconnectedlines(jpatcher *x, long count, atom *boxes, long *linecount,
                                                atom **lines);
RUV_API ruv_err jpatcher_getsemiconnectedlines(jpatcher *x, long count, atom *boxes, long *linecount,
                                               atom **lines);
RUV_API ruv_err jpatcher_getinletlines(jpatcher *x, long count, atom *boxes, long *linecount, atom **lines);
RUV_API ruv_err jpatcher_getoutletlines(jpatcher *x, long count, atom *boxes, long *linecount, atom **lines);
// Cords ending at and starting from the box (a cord to itself counts in both).
RUV_API ruv_err jpatcher_getboxconnectioncounts(jpatcher *x, object *box, long *incoming, long *outgoing);
// The first cord from a box showing `source` at outlet `outletnum` to a box showing
// `destination`; the inlet number takes no part. Null when there is none.
RUV_API object *jpatcher_linefromobjects(jpatcher *x, object *source, object *destination, long outletnum,
                                         long inletnum);
// Frees every cord with an end at the box.
RUV_API void jpatcher_freeifconnected(jpatcher *x, object *box);
// Tells the views "linechanged" for every cord.
RUV_API void jpatcher_updatelines(jpatcher *x);
typedef void (*jpatcher_linefn)(object *line, void *a, void *b, void *c);
RUV_API void jpatcher_applytolines(jpatcher *x, jpatcher_linefn fn, void *a, void *b, void *c);
// Marks (box word 1) the boxes reachable downstream of the box, counting them in
// the patcher's mark word; only for jpatcher_findconnected.
RUV_API long jpatcher_markconnected(jpatcher *x, struct _jbox *b);
// The boxes given and every box downstream of them, in box-list order, in a new
// array. -1 while a mark is pushed.
RUV_API ruv_err jpatcher_findconnected(jpatcher *x, long count, atom *boxes, long *found, atom **result);

// ---- bulk box utilities ----

// The paste offset (0, 0 when none applies) and a box moved by it: its patching
// position, and its presentation rectangle when that has a size.
RUV_API void jpatcher_setoffset(jpatcher *x, double ox, double oy);
RUV_API void jpatcher_getoffset(jpatcher *x, pt *p);
RUV_API void jpatcher_offsetobject(jpatcher *x, object *box);
// Both rectangles of a box, or its font size, times the ratio.
RUV_API void jpatcher_scalebox(object *box, double *ratio);
RUV_API void jpatcher_scaleboxfont(object *box, double *ratio);
// While logging, every box the patcher makes is logged (and forgotten when freed).
RUV_API void jpatcher_beginlognewobjects(jpatcher *x);
RUV_API void jpatcher_endlognewobjects(jpatcher *x);
// A new array of the logged boxes the caller frees; -1 (0 and null) without a log,
// with an empty one or when the array cannot be made.
RUV_API ruv_err jpatcher_getnewobjects(jpatcher *x, long *count, object ***boxes);
RUV_API long jpatcher_getnewobjectssize(jpatcher *x);
// 1 when the buffer holds exactly these atoms (same types, same stored values).
RUV_API long jpatcher_atombuf_match(struct _atombuf *buf, long count, atom *atoms);
// Objects told "boxmouseenter", "boxmousemove", "boxmouseleave", "boxmousedown" and
// "boxmouseup" with the box and the view when the mouse does so over a box.
RUV_API void jpatcher_addboxlistener(jpatcher *x, object *listener);
RUV_API void jpatcher_removeboxlistener(jpatcher *x, object *listener);
RUV_API long jpatcher_boxlistenercount(jpatcher *x);
RUV_API void jpatcher_sendboxlisteners(jpatcher *x, symbol *s, object *box, object *view);
// The box recorded with the object under "#B", or null.
RUV_API object *jpatcher_getjboxfromobj(void *ignored, object *o);

// ---- boxes and cords from dictionaries ----

// Makes a box from one dictionary atom (a box dictionary, or {"box": {...}}) in the
// patcher's class namespace; 0 and the box in *result (when given), non-zero when
// nothing was made.
RUV_API long jpatcher_newobject(jpatcher *x, symbol *s, long argc, atom *argv, atom *result);
// Makes a cord from a dictionary {"patchline": {...}}; the cord or none in *result.
RUV_API long jpatcher_newpatchline(jpatcher *x, symbol *s, long argc, atom *argv, atom *result);
// A cord from outlet `outlet` of box b1 to inlet `inlet` of b2, or null when either
// box is missing or the cord exists already.
RUV_API object *jpatcher_doconnectobj(jpatcher *x, object *b1, long outlet, object *b2, long inlet);
RUV_API object *jpatcher_findpatchline(jpatcher *x, object *b1, long outlet, object *b2, long inlet);
// Removes a box from the patcher and frees it (its cords go with it).
RUV_API void jpatcher_deleteobj(jpatcher *x, object *box);

// ---- the dictionary form ----

// Adds "patcher" with the patcher dictionary. 0; -1 for a null dictionary.
RUV_API ruv_err jpatcher_appendtodictionary(jpatcher *x, dictionary *d);
RUV_API void jpatcher_appendappversiontodictionary(dictionary *d);
RUV_API void jpatcher_appendclassnamespacetodictionary(jpatcher *x, dictionary *d);
// Reads the settings, boxes and cords of a patcher dictionary into the patcher.
RUV_API long jpatcher_fromdictionary(jpatcher *x, dictionary *d);
// Adds the boxes and cords of a dictionary (or of its "patcher" dictionary). 0; -1
// after "cannot paste from %s into %s" when the class namespaces differ.
RUV_API long jpatcher_pastefromdictionary(jpatcher *x, dictionary *d);
// Adds the boxes and cords of legacy message text ("#P" lines; "#N vpatcher" ...
// "#P pop" for subpatchers). Only the patcher (and the subpatchers the text makes)
// receive its messages: a line to any other receiver is refused with a console line.
// 0; -1 after a console line, with nothing made, when the text is malformed. With
// `flag` set, "#PO" names the patcher while the text runs.
RUV_API long jpatcher_pastefrombinbuf(jpatcher *x, struct _binbuf *b, long flag);
// The legacy box creator: a box from one legacy box line (selector "newex",
// "newobj", "message", "user" ...) with x, y and the line's other atoms; null.
RUV_API object *jpatcher_newinstance(jpatcher *x, symbol *s, long argc, atom *argv);

// ---- notifications and redraw ----

// Delivered to every view as "patchernotify", "boxnotify" or "linenotify" with the
// notification and the object it is about, on the main thread (queued when raised
// on another thread).
RUV_API void jpatcher_patchernotify(jpatcher *x, symbol *s);
RUV_API void jpatcher_boxnotify(jpatcher *x, object *box, symbol *s);
RUV_API void jpatcher_linenotify(jpatcher *x, object *line, symbol *s);
RUV_API void jpatcher_notifybegintransaction(jpatcher *x, object *view);
RUV_API void jpatcher_notifyendtransaction(jpatcher *x, object *view);
RUV_API void jpatcher_beginbulkupdate(jpatcher *x);
RUV_API void jpatcher_finishbulkupdate(jpatcher *x);
RUV_API void jpatcher_redraw(jpatcher *x);
// Flushes the pending box redraws now (the redraw queue does it later otherwise).
RUV_API void jpatcher_redrawpendingnow(jpatcher *x);
// Wakes the patcher's redraw queue (boxes ask for redraws through it).
RUV_API void jpatcher_setredrawqueue(jpatcher *x);

// ---- obtrusive errors ----

// An error shown in the message bar of the patcher's window (the nearest ancestor's
// when the patcher has no window of its own); without any window it is posted as an
// ordinary error of obj. A text already listed is dropped. When the user dismisses
// it, owner (if any, and still alive) is sent "errordismissed" with param. Link text,
// hyperlink and the don't-show-again id may be null.
RUV_API void jpatcher_error_obtrusive_owner(jpatcher *x, object *obj, const char *message, object *owner,
                                            long param, const char *linktext, const char *hyperlink,
                                            symbol *dontshowid);
RUV_API void jpatcher_error_obtrusive(jpatcher *x, object *obj, const char *message, const char *linktext,
                                      const char *hyperlink, symbol *dontshowid);
// Reads the entry at the index; every output may be null. obj and message are null
// for a missing entry; obj and owner are null once those objects were freed; owner
// and param are read only with obj. The texts belong to the entry.
RUV_API void jpatcher_get_obtrusiveerror(jpatcher *x, long index, object **obj, const char **message,
                                         object **owner, long *param, const char **linktext,
                                         const char **hyperlink, symbol **dontshowid);
RUV_API long jpatcher_get_obtrusiveerrorcount(jpatcher *x);
// Dismisses the entry at the index (its owner is told) and tells the views.
RUV_API void jpatcher_clear_obtrusiveerror(jpatcher *x, long index);
RUV_API void jpatcher_clearall_obtrusiveerrors(jpatcher *x);
RUV_API long jpatcher_match_obstrusive_cb(void *entry, void *text);
// A "ruv:" link is a message to the application object; other links are the window's.
RUV_API void jpatcher_obtrusiveerror_linkclicked(jpatcher *x, void *ignored, const char *link);
// While the message debugger is stopped in one of the patcher's objects: that object
// (after an obtrusive error saying so), which refuses the close; else null.
RUV_API object *jpatcher_forbidclose(jpatcher *x);
RUV_API long jpatcher_forbid_cb(object *box, void *search);

// ---- load time, close time, free time, walkers ----

RUV_API void jpatcher_loadbang(jpatcher *x);
// After a snapshot was restored into the patcher: notifies "aftersnapshotrestore" and
// gives it to every box (or its object) as the end of a load-time pass does.
RUV_API void jpatcher_aftersnapshotrestore(jpatcher *x);
RUV_API void jpatcher_closebang(jpatcher *x);
RUV_API void jpatcher_freebang(jpatcher *x);
// The event serial number a load-time pass compares against.
RUV_API long jpatcher_eventserial(void);

// Flags of jpatcher_iterate.
enum {
    JPATCHER_ITERATE_SUBPATCHERS = 0x1,
    JPATCHER_ITERATE_SKIPEMPTY = 0x2,     // boxes without an object are skipped
    JPATCHER_ITERATE_BOXES = 0x4,         // the function gets boxes, not their objects
    JPATCHER_ITERATE_BOXNAMESPACE = 0x8,  // only subpatchers of namespace "box"
    JPATCHER_ITERATE_SELF = 0x10          // the patcher itself first
};
// Flags of jpatcher_traverse_flags.
enum {
    JPATCHER_TRAVERSE_SKIPFILES = 0x1,  // not into subpatchers that have their own file
    JPATCHER_TRAVERSE_CHILDRENFIRST = 0x2,
    JPATCHER_TRAVERSE_SKIPCHILDREN = 0x4  // non-zero skips a patcher's subpatchers
};
// fn(data, object or box) answers non-zero to stop; the box it stopped at goes to
// *stoppedat. Answers the patcher when fn stopped on the patcher itself.
typedef long (*jpatcher_iterate_fn)(void *data, object *item);
RUV_API jpatcher *jpatcher_iterate(jpatcher *x, jpatcher_iterate_fn fn, void *data, long flags,
                                   object **stoppedat);
// fn(patcher, data) answers non-zero to stop (or, with SKIPCHILDREN, to skip).
typedef long (*jpatcher_traverse_fn)(jpatcher *p, void *data);
RUV_API void jpatcher_traverse(jpatcher *x, jpatcher_traverse_fn fn, void *data, long *result);
RUV_API void jpatcher_traverse_flags(jpatcher *x, jpatcher_traverse_fn fn, void *data, long *result,
                                     long flags);
RUV_API void jpatcher_traverseclear(jpatcher *x);
// Every object of the patcher and its subpatchers that has "notifypreview" gets it
// with the value.
RUV_API void jpatcher_notifypreview(jpatcher *x, long value);
// The subpatchers an object holds, one per call: asks the object's "subpatcher"
// method for number *index (from 0) with data, counts *index up, and answers the
// patcher, or null when there is none (an answer that is no live patcher included).
RUV_API jpatcher *object_subpatcher(object *o, long *index, void *data);

// ---- saving ----

// Saves the patcher's document as file `name` of folder `path`: the text goes to a
// private temporary file beside it, which replaces the old file once it is whole on
// the disk. Flag bit 0: a subpatcher saves the patcher whose file holds it. 0, or the
// error number after "jpatcher_saveto: error %ld writing %s" (the old file is kept).
// A save of a patcher's own document marks it clean and sends "savebang" to the
// savebang objects of the saved tree.
RUV_API long jpatcher_saveto(jpatcher *x, object *view, const char *name, short path, long flags);
// The document text: 0 and a new handle (the caller frees it) holding the JSON text
// and a final zero byte; non-zero after a console error when there is no text.
RUV_API long jpatcher_savetohandle(jpatcher *x, char ***text);
// The file type of the patcher's document ('JSON' for the "box" namespace).
RUV_API uint32_t jpatcher_filetype(jpatcher *x);
RUV_API symbol *jpatcher_getfiletype(jpatcher *x);

// ---- the dirty state ----

// Non-zero when the patcher or a subpatcher without its own file has edits since the
// document was saved (its controller's top serial number differs from the saved one);
// never for a patcher that cannot be saved or came from a collective.
RUV_API long jpatcher_getdirty(jpatcher *x);
// Set the "dirty" attribute, which follows the serial numbers alone.
RUV_API void jpatcher_dirty(jpatcher *x);
RUV_API void jpatcher_clean(jpatcher *x);
// Tells the patcher, and its ancestors up to the first with its own file, "dirty".
RUV_API void jpatcher_updatedirty(jpatcher *x);

// ---- scripting names, name paths, box paths and monikers ----

// Longest scripting name or name-path element, and most elements of a name path.
#define JPATCHER_MAXNAMELENGTH 511
#define JPATCHER_MAXPATHELEMENTS 255

// A message for jpatcher_call_object_method_typed.
typedef struct _jpatcher_typedmessage {
    symbol *s;
    long argc;
    atom *argv;
} jpatcher_typedmessage;

// The box holding the scripting name in the patcher's name table, or null.
RUV_API object *jpatcher_getnamedbox(jpatcher *x, symbol *name);
// The names of the name table; the caller frees *names with sysmem_freeptr.
RUV_API ruv_err jpatcher_getboxnames(jpatcher *x, long *count, symbol ***names);
// Connects (disconnects) the patcher's pvar objects to (from) the name; set also
// tells the patcher's observers "varname_set".
RUV_API void jpatcher_varname_set(jpatcher *x, symbol *name);
RUV_API void jpatcher_varname_unset(jpatcher *x, symbol *name);
// The message "objectname": names the most recently made box.
RUV_API void jpatcher_objectname(jpatcher *x, symbol *s, long argc, atom *argv);
// Names the object's box, taking the name away from any other box that holds it.
RUV_API void jpatcher_forceboxname(jpatcher *x, object *o, symbol *name);
// The name itself when no box (patcher) holds it, else the first free "name[N]";
// null for a name longer than JPATCHER_MAXNAMELENGTH.
RUV_API symbol *jpatcher_uniqueboxname(jpatcher *x, symbol *name);
RUV_API symbol *jpatcher_uniqueglobalpatchername(jpatcher *x, symbol *name);
// Splits a "::" name path: the element count and a null-terminated array the caller
// frees with sysmem_freeptr; -1 (after a console error, with *elements null) for a
// path of more than JPATCHER_MAXPATHELEMENTS elements or an element longer than
// JPATCHER_MAXNAMELENGTH characters.
RUV_API long jpatcher_namepath_symarray_new(symbol *path, symbol ***elements);
// One name in one patcher; "name.N" names the N-th instance of a poly~ box, whose
// subpatcher goes to *subpatcher.
RUV_API object *jpatcher_getnamedbox_ex(jpatcher *x, symbol *name, jpatcher **subpatcher);
RUV_API object *jpatcher_resolvebox_symarray_ex(jpatcher *x, symbol **elements, symbol **attrname,
                                                jpatcher **found);
RUV_API object *jpatcher_resolvebox(jpatcher *x, symbol *path, symbol **attrname);
RUV_API object *jpatcher_resolvebox_ex(jpatcher *x, symbol *path, symbol **attrname, jpatcher **found);
RUV_API object *jpatcher_resolveobj(jpatcher *x, symbol *path, symbol **attrname);
RUV_API jpatcher *jpatcher_resolvepatcher(jpatcher *x, symbol *path);
RUV_API jpatcher *jpatcher_subpatcherfrombox_withindex(object *box, long index);
// Box paths: box ids joined by "::" from the outermost patcher.
RUV_API object *jpatcher_resolvebox_boxpath(jpatcher *x, symbol *path);
RUV_API object *jpatcher_resolvebox_boxpath_symarray(jpatcher *x, symbol **elements);
RUV_API object *jpatcher_resolveobj_boxpath(jpatcher *x, symbol *path);
// The box path of the box that holds the patcher, or the empty symbol.
RUV_API symbol *jpatcher_get_boxpath(jpatcher *x);
// Monikers: read-only dictionaries naming a box ("jbox"), a cord ("jpatchline") or a
// patcher ("jpatcher") by ids. A new moniker the caller frees, or null.
RUV_API dictionary *jpatcher_monikerforobject(jpatcher *x, object *o);
// The thing a moniker names; anything that is no dictionary is answered as it is.
RUV_API object *jpatcher_objectformoniker(jpatcher *x, object *moniker);
RUV_API long jpatcher_comparemonikers(jpatcher *x, object *a, object *b);
RUV_API long jpatcher_compareboxatoms(jpatcher *x, atom *a, atom *b);
// 1 when the patcher's file was found in another folder than `previous`.
RUV_API long jpatcher_resolvepath(jpatcher *x, short previous);
// List helpers: append a patcher with a file unless one of the same "name" is listed;
// the same-name test; whether the object's class has that name.
RUV_API void jpatcher_checkunique(linklist *list, jpatcher *p);
RUV_API long jpatcher_findnamedpatcher(jpatcher *p, jpatcher *other);
RUV_API long jpatcher_findnamedextern(object *o, symbol *classname);
RUV_API void jpatcher_call_object_method_typed(object *o, jpatcher_typedmessage *m);

RUV_END_C
