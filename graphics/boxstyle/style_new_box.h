// The style set-up of a box its class has only just allocated, for the box base.
#pragma once

#include "ruv/jbox.h"

// object_style_init for a box of class c that has no attributes of its own yet (its
// class's new method gave it none before the box base): whether it follows styles is
// its class's answer.
void style_init_new_box(jbox *b, ruvclass *c);
