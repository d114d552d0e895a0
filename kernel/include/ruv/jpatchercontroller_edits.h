// The editing controller's undoable edits, as direct calls: geometry (rectangles,
// alignment, stacking order, cord shapes), attributes, snapshots, box groups and
// mappings, boxes and cords made and removed, the clipboard, replacing boxes and
// typing into them. Each edit records do and undo invocations that name boxes and
// cords by moniker or id and pushes one undo step; refused input answers -1 and
// leaves no step. The same edits are list messages of the controller, which the
// recorded invocations send.
#pragma once

#include "ruv/core.h"
#include "ruv/jpatchercontroller.h"

RUV_BEGIN_C

struct _binbuf;

// Bits of the new-box flags.
enum {
    JPC_NEW_FRONT = 0x1,
    JPC_NEW_SCROLL = 0x2,
    JPC_NEW_OFFSET = 0x4,
    JPC_NEW_FIXWIDTH = 0x8,
    JPC_NEW_SELECT = 0x10,
    JPC_NEW_AVOIDCOLLISION = 0x20,
    JPC_NEW_KEEPONSCREEN = 0x40,
    JPC_NEW_PROTOTYPE = 0x80,
    JPC_NEW_ASSIGNPOSITION = 0x100,
    JPC_NEW_NORECORD = 0x200,
    JPC_NEW_AUTOCONNECT = 0x400,
    JPC_NEW_RECENT = 0x800
};

// Flags of setboxrect.
enum { JPC_RECT_RECORD = 0x1, JPC_RECT_SCALEFONT = 0x2 };

// ---- geometry ----

RUV_API long jpatchercontroller_setboxrect(jpatchercontroller *c, long flags, atom *box, symbol *which,
                                           rect *r);
RUV_API long jpatchercontroller_moveboxes(jpatchercontroller *c, long count, atom *boxes, symbol *which,
                                          double dx, double dy);
RUV_API long jpatchercontroller_distribute(jpatchercontroller *c, symbol *which, symbol *mode, long count,
                                           atom *boxes);
RUV_API void jpatchercontroller_assignboxposition(jpatchercontroller *c, long count, atom *boxes,
                                                  symbol *which, double x, double y);
RUV_API void jpatchercontroller_saveboxrect(jpatchercontroller *c, long count, atom *atoms);
// list: UNDOABLE_LIST_DO or UNDOABLE_LIST_UNDO; -1 for the open command's undo list.
RUV_API void jpatchercontroller_dosaveboxrects(jpatchercontroller *c, long list, symbol *which, long count,
                                               atom *boxes);
RUV_API long jpatchercontroller_finishmoveorsizebox(jpatchercontroller *c, object *box, symbol *which,
                                                    rect *old, double oldfontsize);
RUV_API void jpatchercontroller_dofixwidth(jpatchercontroller *c, object *box, object *view);
RUV_API long jpatchercontroller_movelines(jpatchercontroller *c, long record, long count, atom *lines,
                                          double dx, double dy);
RUV_API long jpatchercontroller_movesegment(jpatchercontroller *c, object *line, long record, long segment,
                                            double dx, double dy);
RUV_API long jpatchercontroller_removesegment(jpatchercontroller *c, atom *line, long segment);
// selector 1: the do list, 0: the undo list.
RUV_API void jpatchercontroller_savelinemidpoints(jpatchercontroller *c, long selector, long count,
                                                  atom *lines);
RUV_API void jpatchercontroller_alignconnections_imp(jpatchercontroller *c, long count, atom *boxes);
RUV_API void jpatchercontroller_savezorders(jpatchercontroller *c, long list, long count, atom *boxes);

// ---- attributes, snapshots, groups, mappings ----

RUV_API long jpatchercontroller_setattr(jpatchercontroller *c, long count, atom *targets, symbol *attrname,
                                        long inherited, long valuecount, atom *values);
RUV_API long jpatchercontroller_saveattr(jpatchercontroller *c, long selector, long count, atom *targets,
                                         symbol *attrname);
RUV_API long jpatchercontroller_setpatcherattr(jpatchercontroller *c, symbol *attrname, long count,
                                               atom *values);
RUV_API long jpatchercontroller_savepatcherattr(jpatchercontroller *c, long selector, symbol *attrname);
RUV_API long jpatchercontroller_setparameterattr(jpatchercontroller *c, symbol *parameter, symbol *attrname,
                                                 long count, atom *values);
RUV_API long jpatchercontroller_dictionary_setattr(jpatchercontroller *c, symbol *prefix, dictionary *d,
                                                   long inherited, long count, atom *targets);
RUV_API long jpatchercontroller_setdefaults(jpatchercontroller *c, long count, atom *boxes, long keepstyle);
RUV_API long jpatchercontroller_adddependency(jpatchercontroller *c, symbol *name, symbol *type);
RUV_API long jpatchercontroller_removedependencyat(jpatchercontroller *c, long index);
RUV_API long jpatchercontroller_cleardependencies(jpatchercontroller *c);
RUV_API long jpatchercontroller_replacesnapshot(jpatchercontroller *c, object *o, symbol *id, dictionary *d);
RUV_API long jpatchercontroller_addsnapshot(jpatchercontroller *c, object *o, dictionary *d, long position);
RUV_API long jpatchercontroller_deletesnapshot(jpatchercontroller *c, object *o, symbol *id, long position);
RUV_API long jpatchercontroller_movesnapshot(jpatchercontroller *c, object *o, symbol *id, long position);
RUV_API long jpatchercontroller_namesnapshot(jpatchercontroller *c, object *o, symbol *id, symbol *oldname,
                                             symbol *newname);
RUV_API long jpatchercontroller_autosavesnapshot(jpatchercontroller *c, object *o, long flag);
RUV_API long jpatchercontroller_jboxgroup_create(jpatchercontroller *c, long count, atom *boxes);
RUV_API long jpatchercontroller_jboxgroup_delete(jpatchercontroller *c, long count, atom *boxes);
RUV_API long jpatchercontroller_jboxgroup_append(jpatchercontroller *c, long count, atom *boxes);
RUV_API long jpatchercontroller_jboxgroup_remove(jpatchercontroller *c, long count, atom *boxes);
RUV_API long jpatchercontroller_mapping_state(jpatchercontroller *c, dictionary *d);
RUV_API long jpatchercontroller_mapping_update(jpatchercontroller *c, dictionary *from, dictionary *to);
RUV_API long jpatchercontroller_mapping_create(jpatchercontroller *c, dictionary *d, long perform);
RUV_API long jpatchercontroller_mapping_delete(jpatchercontroller *c, dictionary *d, long perform);

// ---- creating and removing ----

RUV_API long jpatchercontroller_newobjects(jpatchercontroller *c, long flags, long count, atom *dictionaries);
// The box made from a box dictionary (its saved form without the "box" wrapper).
RUV_API object *jpatchercontroller_createobject(jpatchercontroller *c, dictionary *d, long flags);
RUV_API long jpatchercontroller_processnewobjects(jpatchercontroller *c, object *view, long flags);
RUV_API long jpatchercontroller_removeobjects(jpatchercontroller *c, long count, atom *boxes);
RUV_API long jpatchercontroller_removelines(jpatchercontroller *c, long count, atom *lines);
RUV_API long jpatchercontroller_completeconnection(jpatchercontroller *c, object *line, object *box,
                                                   long inlet);
RUV_API long jpatchercontroller_connectobjects(jpatchercontroller *c, object *source, long outlet,
                                               object *destination, long inlet, symbol *key);
RUV_API void jpatchercontroller_saveselections(jpatchercontroller *c);
RUV_API void jpatchercontroller_freesavedselections(jpatchercontroller *c);
RUV_API void jpatchercontroller_autoconnectnewobjects(jpatchercontroller *c);
RUV_API long jpatchercontroller_movetoavoidcollision(jpatchercontroller *c, long count, atom *boxes,
                                                     object *view);
RUV_API long jpatchercontroller_saveboxes(jpatchercontroller *c, undoable_command *cmd, long list, long flags,
                                          long count, atom *boxes);
RUV_API long jpatchercontroller_refreshboxes(jpatchercontroller *c, undoable_command *cmd, long list,
                                             long flags, long count, atom *boxes);
RUV_API long jpatchercontroller_savelines(jpatchercontroller *c, long list, long count, atom *lines);
// `lines`, when given, receives a newlines invocation of the cords touching the boxes.
RUV_API invocation *jpatchercontroller_create_newobjects_invocation(jpatchercontroller *c, long flags,
                                                                    long count, atom *boxes,
                                                                    invocation **lines);
RUV_API invocation *jpatchercontroller_create_newlines_invocation(jpatchercontroller *c, long count,
                                                                  atom *lines);
RUV_API invocation *jpatchercontroller_create_removelines_invocation(jpatchercontroller *c, long count,
                                                                     atom *lines);
RUV_API invocation *jpatchercontroller_create_removeobjects_invocation(jpatchercontroller *c, long count,
                                                                       atom *boxes);
RUV_API long jpatchercontroller_checkdebugstack(jpatchercontroller *c, long count, atom *boxes,
                                                const char *name);
RUV_API void jpatchercontroller_setautoeditnextbox(jpatchercontroller *c, long on);
RUV_API void jpatchercontroller_setkeepnewobjects(jpatchercontroller *c, long on);

// ---- clipboard, paste, duplicate, replace, typing ----

// compress: write the compressed text form ("copycompressed").
RUV_API long jpatchercontroller_copyboxes(jpatchercontroller *c, long count, atom *boxes, long compress);
RUV_API long jpatchercontroller_cutboxes(jpatchercontroller *c, long count, atom *boxes);
RUV_API long jpatchercontroller_paste(jpatchercontroller *c);
RUV_API long jpatchercontroller_pasteat(jpatchercontroller *c, double x, double y);
RUV_API long jpatchercontroller_duplicateboxes(jpatchercontroller *c, long count, atom *boxes);
RUV_API long jpatchercontroller_copytodictionary(jpatchercontroller *c, long count, atom *boxes,
                                                 dictionary **d);
RUV_API long jpatchercontroller_pastefromdictionary(jpatchercontroller *c, dictionary *d, long flags);
RUV_API long jpatchercontroller_pastefrombinbuf(jpatchercontroller *c, struct _binbuf *b, long count,
                                                long flags);
RUV_API long jpatchercontroller_processnewgroups(jpatchercontroller *c);
RUV_API long jpatchercontroller_pastefileat(jpatchercontroller *c, const char *name, double x, double y);
RUV_API long jpatchercontroller_dopastefileat(jpatchercontroller *c, const char *name, long group, double x,
                                              double y);
RUV_API void jpatchercontroller_pastefileintoobject(object *o, const char *name);
RUV_API long jpatchercontroller_pastedictobjat(jpatchercontroller *c, dictionary *d, double x, double y);
RUV_API long jpatchercontroller_pastedictionaryat(jpatchercontroller *c, symbol *name, double x, double y);
RUV_API long jpatchercontroller_replaceboxes(jpatchercontroller *c, dictionary *d, long count, atom *boxes,
                                             long flags);
RUV_API long jpatchercontroller_applyboxprototype(jpatchercontroller *c, object *box, symbol *prototype,
                                                  long flags);
RUV_API long jpatchercontroller_beginentertext(jpatchercontroller *c, atom *box);
RUV_API long jpatchercontroller_entertext(jpatchercontroller *c, atom *box, long fitwidth, symbol *text);
RUV_API long jpatchercontroller_savetext(jpatchercontroller *c, long list, atom *box);
RUV_API void jpatchercontroller_getpasteoffset(jpatchercontroller *c, double *x, double *y);

// ---- match and key functions of recorded invocations ----

RUV_API long jpatchercontroller_match_setboxrect_invocation(invocation *a, invocation *b);
RUV_API void *jpatchercontroller_key_setboxrect_invocation(invocation *inv);
RUV_API long jpatchercontroller_match_setattr_invocation(invocation *a, invocation *b);
RUV_API void *jpatchercontroller_key_setattr_invocation(invocation *inv);
RUV_API long jpatchercontroller_match_setpatcherattr_invocation(invocation *a, invocation *b);
RUV_API long jpatchercontroller_match_newobjects(invocation *a, invocation *b);

// ---- the patcher side ----

// The patcher's "replace": a dictionary {"boxes": [{"box": ...}]}, an optional flag,
// the boxes to replace. 0, or -1 for bad input.
RUV_API long jpatcher_replace(struct _jpatcher *x, symbol *s, long argc, atom *argv);
// True when there are at least `required` atoms and each of the first ones has the
// atom type given (one int argument per atom: atomtype_long, _float, _sym).
RUV_API long jpatcher_script_validate_args(long argc, atom *argv, long required, ...);
// Sends the atoms to the target: a lone number as "int" or "float", numbers first as
// "list", a symbol first as that message. -1 with nothing to send.
RUV_API long jpatcher_sendmessage(object *target, long argc, atom *argv);
// The "window" message: forwarded to the first view; without a view "getsize" answers
// through the running thispatcher's outlet and other commands wait until shown.
RUV_API void jpatcher_window(struct _jpatcher *x, symbol *s, long argc, atom *argv);
RUV_API void jpatcher_appendvismessage(struct _jpatcher *x, symbol *s, long argc, atom *argv);
// Runs the waiting messages in the order they came and forgets them.
RUV_API void jpatcher_runvismessages(struct _jpatcher *x);
RUV_API long jpatcher_vismessagecount(struct _jpatcher *x);

RUV_END_C
