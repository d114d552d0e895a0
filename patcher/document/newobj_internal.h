// The object box record and what the object box's files share about it.
#pragma once

#include "ruv/jbox.h"
#include "ruv/object.h"

// An object box: the box base alone. Its typed text takes the box's text slot (which
// holds no atom buffer for it) and whether the text failed to make an object is the
// box's creationfailed bit.
struct jnewobj {
    jbox b;
};
static_assert(sizeof(jnewobj) == 128, "an object box fills eight pool granules");

// The typed text, or null before the box is given one.
const char *jnewobj_text(const jnewobj *x);

extern ruvclass *s_jnewobj_class;
// Whether the maker of the next object boxes takes the box class their text names in
// place of the message "cannot be held in an object box"; answers the setting it
// replaces. The class is then taken, and cleared, with jnewobj_take_named_boxclass
// once the object box is made. Main thread.
bool jnewobj_offer_named_boxclass(bool on);
ruvclass *jnewobj_take_named_boxclass(void);
bool jnewobj_valid(const void *x);
// Replaces the box's text (no re-evaluation); the text may be the box's own.
void jnewobj_replacetext(jnewobj *x, const char *text);
