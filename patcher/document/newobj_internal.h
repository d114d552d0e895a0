// The object box record and what the object box's files share about it.
#pragma once

#include "ruv/jbox.h"
#include "ruv/object.h"

// An object box: the box base, the typed text (owned) and whether the text failed to
// make an object (a placeholder stands in).
struct jnewobj {
    jbox b;
    char *text;
    char creationfailed;
};

extern ruvclass *s_jnewobj_class;
bool jnewobj_valid(const void *x);
// Replaces the box's text (no re-evaluation).
void jnewobj_replacetext(jnewobj *x, const char *text);
