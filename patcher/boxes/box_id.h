// Box ids in the compact form that a box record and its patcher's id table keep: the
// number of an id "obj-N", or the symbol of any other id. The ids a document gives its
// boxes are then no symbols (which live as long as the program) until one is asked for.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ruv/core.h"
#include "ruv/jbox.h"

struct DictionaryPeek;

// N << 1 | 1 for "obj-N"; the symbol's address (even) for any other id; 0 for none.
// A box keeps its id's symbol in place of the number once the symbol was asked for,
// so that saving again copies it; its key stays the number all the same.
using BoxIdKey = uintptr_t;

inline bool boxid_is_number(BoxIdKey k)
{
    return (k & 1) != 0;
}

// The key of an id given as text ("obj-N" with N in plain decimal makes no symbol).
BoxIdKey boxid_key_of_text(const char *text);
// The key of an id a dictionary entry gives as a string or a symbol, without turning
// the string into a symbol; 0 for an entry that is missing or of another kind.
BoxIdKey boxid_key_of_entry(dictionary *d, symbol *key);
// The same from what a look-up of the key found (dictionary_peek_entries), reading
// the dictionary again only for a value the look-up left to the getters.
BoxIdKey boxid_key_of_peek(dictionary *d, symbol *key, const DictionaryPeek &found);
// The key of an id given as a symbol; 0 for null.
BoxIdKey boxid_key_of(symbol *id);
// The id as a symbol, made now for a number id; null for 0.
symbol *boxid_symbol(BoxIdKey k);
// The id's text, written into buf (room for 24 bytes) for a number id, without making
// its symbol.
const char *boxid_text(BoxIdKey k, char *buf, size_t size);
// The key of "obj-N".
BoxIdKey boxid_key_of_number(uint64_t n);

// The box's id as its key (the number of an "obj-N" id, whichever form the box holds).
BoxIdKey jbox_idkey(const jbox *b);
// The box's id as a symbol, made now (and kept in the box) for a number id.
symbol *jbox_idsymbol(jbox *b);
// The box's id's text, without making its symbol (buf: room for 24 bytes).
const char *jbox_idtext(const jbox *b, char *buf, size_t size);
