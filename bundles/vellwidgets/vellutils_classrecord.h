// Class set-up shared by the widgets that take no typed entry (the text button, the
// tab): the record's attributes and the shared messages without the text-entry ones.
#pragma once

#include <initializer_list>

#include "ruv/object.h"

// Adds "hasfocus", "active" and "learning" (in the record at `common_offset`), the
// parameter attributes, and the messages "preset", "rawfloat", "focusgained" and
// "focuslost". "assist", "key" and the text-entry messages are the class's own.
void vellutils_class_addrecord(ruvclass *c, long common_offset);

// The attribute-attributes of a class attribute, as pairs of name and text:
// vellutils_class_attrattrs(c, "mode", {{"label", "Mode"}, ...}). Each value is
// parsed with the type the attribute-attribute has (labels as one symbol).
struct vellutils_attrattr {
    const char *name;
    const char *value;
};
void vellutils_class_attrattrs(ruvclass *c, const char *attr, std::initializer_list<vellutils_attrattr> list);
