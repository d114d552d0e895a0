// Font names: the map from the font names documents ask for to the fonts this
// system shows (and, separately, to the names written when a document is saved),
// and the localised texts the editor looks up by table and key.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// The font shown for `name`: *found 1 and the mapped name when a mapping applies,
// else *found 0 and name itself. An exact mapping wins over a generic one; generic
// mappings ignore case. "Arial" and "Courier" are mapped from the start.
RUV_API symbol *fontmap_getmapping(symbol *name, long *found);
// The name written for `name` when a document is saved (the same rules).
RUV_API symbol *fontmap_getsavemapping(symbol *name, long *found);
// Messages "fontmap", "genericfontmap", "savefontmap", "genericsavefontmap" (from,
// to). Mapping a name to itself (or to the empty symbol) removes its mapping.
RUV_API void fontmap_add(symbol *from, symbol *to);
RUV_API void fontmap_addgeneric(symbol *from, symbol *to);
RUV_API void fontmap_addsave(symbol *from, symbol *to);
RUV_API void fontmap_addsavegeneric(symbol *from, symbol *to);

// Localised texts. localize_lookupstring: 0 and the text of the key in the table;
// -1 and the key's own text when the table has none. The texts live as long as
// the program.
RUV_API long localize_lookupstring(symbol *table, symbol *key, const char **text);
// Adds or replaces a text of a table (translations loaded at start-up call this).
RUV_API void localize_addstring(symbol *table, symbol *key, const char *text);
// Makes the built-in tables ("things", "transactions"); lookups make them too.
RUV_API void localize_init(void);

RUV_END_C
