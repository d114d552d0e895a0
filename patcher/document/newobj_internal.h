// The object box record and what the object box's files share about it.
#pragma once

#include "ruv/jbox.h"
#include "ruv/object.h"

// An object box: the box base, the typed text and whether the text failed to make an
// object (a placeholder stands in).
struct jnewobj {
    jbox b;
    char *text;  // owned, or shorttext, or null
    char creationfailed;
    // Most typed texts are this short: they are kept here, in what would be padding,
    // rather than in a block of their own.
    char shorttext[7];
};

extern ruvclass *s_jnewobj_class;
bool jnewobj_valid(const void *x);
// Replaces the box's text (no re-evaluation); the text may be the box's own.
void jnewobj_replacetext(jnewobj *x, const char *text);
