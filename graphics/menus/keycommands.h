// The key-command table: the single-key commands of each context, defined and looked
// up through the application object ("definecommand", "lookupcommand" and their
// instructions) and read by the canvas and the palette as they run a key.
#pragma once

#include "ruv/atom.h"

// Takes key, context, kind and arguments: the entry [n, 0, kind, arguments ...]
// replaces the context's earlier entry for the key, which stays readable for callers
// that still hold it.
void interface_keycommand_define(long argc, atom *argv);
// Takes context and key: their entry (an object atom), or the empty symbol.
void interface_keycommand_lookup(long argc, atom *argv, atom *rv);
// Take context and key, and the instructions (a symbol) to give their entry; the
// look-up answers the empty symbol for an entry without instructions.
void interface_keycommand_defineinstructions(long argc, atom *argv);
void interface_keycommand_lookupinstructions(long argc, atom *argv, atom *rv);
// Frees the table (shutdown).
void interface_keycommands_free();
