// Recently used object texts and class names, per class namespace and kind, newest
// first, kept across runs in the simple preferences under "objectcollection".
// Main thread.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// A "recent" list keeps at most this many entries; other lists have no limit.
#define OBJECTCOLLECTION_RECENT_MAX 20
// A collection key ("namespace|kind") longer than this is refused.
#define OBJECTCOLLECTION_MAXKEY 255

// Registers the class and restores the saved collections (start-up, once).
RUV_API void objectcollection_initclass(void);
// The collection of the namespace and kind, made when absent; null (with a console
// error) when the key would be longer than OBJECTCOLLECTION_MAXKEY.
RUV_API object *objectcollection_lookup(symbol *name_space, symbol *kind);
// Puts the text first in the named list; a change is saved once after the current work.
RUV_API void objectcollection_addtext(symbol *name_space, symbol *kind, symbol *list, symbol *text);
// Adds the class name of the box's object to the named list of the kind "newobj".
RUV_API void objectcollection_addobject(symbol *name_space, symbol *list, object *box);
// The named list of a collection: its length, and its entries when `out` is given
// (at most `max` of them), newest first.
RUV_API long objectcollection_getlist(object *collection, symbol *list, long max, symbol **out);

RUV_END_C
