// The interface definitions the application reads are kept here for the program's
// run, below every layer that reads them again (the menu bar object, say).
#pragma once

struct _dictionary;

// Keeps the dictionary (owned from now on) in place of the one kept before, which is
// freed; null frees the one kept.
void jmenu_interface_keepdictionary(struct _dictionary *d);
