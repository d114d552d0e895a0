// What the box base's files share: the set of box classes (the live-box check) and
// the owned texts of a box.
#pragma once

#include "ruv/jbox.h"

void jbox_mark_class(ruvclass *c);
void jbox_set_hint_text(jbox *b, const char *text);
void jbox_set_annotation_text(jbox *b, const char *text);
