// A patcher that serves as a window of its own (a browser of something, a hint
// window): made in no namespace from a dictionary of its attributes, locked and
// without scroll bars, with its maker attached to it.
#pragma once

#include "ruv/core.h"
#include "ruv/dictionary.h"

// Takes d (freed here). Null when the patcher cannot be made.
object *jpatcher_new_fixedwindow(object *client, dictionary *d);
