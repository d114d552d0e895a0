// Reads of a text field's settings for painting inside the application, straight
// from the field, since every box with text reads them on every paint.
#pragma once

#include "ruv/core.h"

// The field's text margins (left, top, right, bottom); false, and nothing written,
// when the object is not a text field.
bool textfield_textmargins(object *field, double margins[4]);
// Whether the field shows: 1 or 0, or -1 when the object is not a text field.
int textfield_visible(object *field);
