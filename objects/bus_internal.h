// What the send and receive objects share: the box each offers to make beside itself
// in its context menu.
#pragma once

#include "ruv/core.h"

namespace ruv::internals {

// Makes a box with the text "<classname> <name>" 25 units right of and below the
// object's box in the first view of its patcher. Nothing without a patcher, view or box.
void bus_make_partner_box(object *x, const char *classname, symbol *name);

// The one context-menu entry "<format with name>" in a new array of symbols.
void bus_enumerate_one(const char *format, symbol *name, long *count, symbol ***items);

}  // namespace ruv::internals
