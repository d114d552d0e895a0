// The classes that code above the kernel makes when it first needs one (a data tree, a
// drag, a menu, a toolbar, a snapshot reader...): registered by name at start-up, so
// that a look-up finds each before that first use, and made once either way. The
// makers of the application's own classes are declared here too.
#pragma once

#include "ruv/core.h"

// Registers every such name with its maker; a start-up step.
RUV_API void firstuse_classes_register(void);

// "sysabout".
void sysabout_makeclass(void);
