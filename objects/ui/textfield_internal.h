// Reads of a text field's settings for painting inside the application, straight
// from the field, since every box with text reads them on every paint; and the rules
// of a box text set the same way while a box is made.
#pragma once

#include "ruv/core.h"

// The field's text margins (left, top, right, bottom); false, and nothing written,
// when the object is not a text field.
bool textfield_textmargins(object *field, double margins[4]);
// Whether the field shows: 1 or 0, or -1 when the object is not a text field.
int textfield_visible(object *field);
// Gives the field an object box's rules, set while the box is being made (no one is
// told): typed in an unlocked view and fitted to its width, Return ends the typing,
// and a click in a locked view goes to the box. False when it is not a text field.
bool textfield_set_boxtext(object *field);
