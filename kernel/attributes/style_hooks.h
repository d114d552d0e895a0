// What the kernel's attribute code asks of the box styles, which live above it in the
// drawing layer: whether an attribute is one a style supplies, and applying the style
// a dictionary of attributes names before its other values. The styles fill the table
// in as the library loads; an empty entry answers "no" or does nothing.
#pragma once

#include "ruv/core.h"

struct StyleHooks {
    long (*is_style_attr)(object *attribute);
    void (*process)(object *obj, dictionary *d);
};

RUV_API StyleHooks &style_hooks();
