// The class set-up of the drawing messages' parts: surface shapes, text and pixel
// copies (sketch_shapes.cpp, sketch_text.cpp, sketch_copy.cpp).
#pragma once

#include "ruv/core.h"

void sketch_shapes_setup(ruvclass *c);
void sketch_text_setup(ruvclass *c);
void sketch_copy_setup(ruvclass *c);
