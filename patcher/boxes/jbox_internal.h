// What the box base's files share: the set of box classes (the live-box check) and
// the owned texts of a box.
#pragma once

#include "ruv/jbox.h"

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
// The drawing order messages of every box class.
void jbox_add_geometry_methods(ruvclass *c);
// The box's text messages ("settext", "bfixwidth", "reline" and the font-change ones).
void jbox_add_text_methods(ruvclass *c, long flags);
