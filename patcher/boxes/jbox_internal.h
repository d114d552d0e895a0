// What the box base's files share: the set of box classes (the live-box check), the
// block of the fields few boxes give values of their own, and the owned texts of a box.
#pragma once

#include "ruv/jbox.h"

// The fields few boxes give values of their own, in one block that the first of them
// makes (jbox.extra); a box without it reads the values every box starts with.
struct _jbox_extra {
    rect presentation_rect;  // all 0 while the box is not a presentation member
    jrgba color;
    symbol *varname;        // null reads as the empty symbol
    symbol *prototypename;  // null reads as the empty symbol
    char *hint;             // owned, or null
    char *annotation;       // owned, or null
};
using jbox_extra = _jbox_extra;

// The box's block, or the values every box starts with when it has none.
const jbox_extra &jbox_extra_of(const jbox *b);
// The box's block, made now when it has none; null only when memory runs out.
jbox_extra *jbox_extra_made(jbox *b);
inline const rect &jbox_presentation_rect(const jbox *b)
{
    return jbox_extra_of(b).presentation_rect;
}
symbol *jbox_varname(const jbox *b);
symbol *jbox_prototypename(const jbox *b);
// Sets the prototype name; null or the empty symbol clears it.
void jbox_store_prototypename(jbox *b, symbol *name);

void jbox_mark_class(ruvclass *c);
// The box's text field. An object box keeps its typed text in its own record, so its
// field is made only at the first request (a view, an attribute): a large patcher with
// no window holds none.
object *jbox_textfield(jbox *b);
void jbox_set_hint_text(jbox *b, const char *text);
void jbox_set_annotation_text(jbox *b, const char *text);
// "saved_object_attributes" and "frozen_object_attributes" of an object shown in a
// box: its saved attributes not at their defaults, and its frozen ones, by name.
void jbox_append_object_attributes(object *o, dictionary *d);
// The reading side: attributes added to one box ("instance_attributes") and the
// attributes frozen on it ("frozen_box_attributes", frozen again at jbox_ready).
void jbox_getinstanceattributes(jbox *b, dictionary *d);
void jbox_markfrozenattributes(jbox *b, dictionary *d);
void jbox_process_frozen_pendingattrs(jbox *b);
// What of a view decides which boxes it hides (jbox_hiddenforview), read once so that
// a walk over thousands of boxes does not read the view's attributes for each.
struct JboxViewHiding {
    bool locked = false;        // hidden boxes do not show
    bool presentation = false;  // only boxes in the presentation show
};
JboxViewHiding jbox_viewhiding(object *view);
bool jbox_hiddenby(const jbox *b, const JboxViewHiding &h);

// The drawing order messages of every box class.
void jbox_add_geometry_methods(ruvclass *c);
// The box's text messages ("settext", "bfixwidth", "reline" and the font-change ones).
void jbox_add_text_methods(ruvclass *c, long flags);
