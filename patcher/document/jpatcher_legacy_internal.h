// What the patcher class takes from the legacy text reader: the patcher messages that
// legacy text lines send (box lines, "fasten", "hidden", "pop", "window" ...).
#pragma once

#include "ruv/patcher.h"

// Adds the legacy line messages to the patcher class (before it registers).
void jpatcher_register_legacy_methods(ruvclass *c);

// The legacy save text of an object box ("save" and "save2" of its dictionary).
// Evaluates it with only the object it makes (or `inner`, for "save2") as receiver:
// one "#N" line may make the object, later lines may address only that object
// (through the name it bound itself to); any other line is refused with a console
// line on the box. With `patcher`, "$N" stands for the patcher's argument N. Answers
// the object (null when none was made).
object *jnewobj_evalsave(object *box, object *patcher, long argc, atom *argv, object *inner);
// Writes the inner object's legacy save text ("save" and "save2" messages) into the
// box dictionary when it has them.
void jnewobj_writesave(object *inner, dictionary *d);
