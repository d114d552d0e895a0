// The GL classes' attribute and method tables added to their engine classes.
#include <string>

#include "ruv/symbol.h"
#include "tzl_glattrs.h"

// Turns one table entry into an attribute stored at a fixed offset in the object: a max above 0
// makes an array with its current count at countoffset, anything else a single value. The result
// is null when the attribute could not be made, and the class is then left unchanged. Labels are
// attached separately, by attribute name.
void *tzl_gl_add_offset_attr(t_tzl_class *c, const tzl_gl_attr_entry &e)
{
    void *attr = e.max > 0 ? tzl_object_new(gensym("tzl_attr_offset_array"), gensym(e.name), gensym(e.type),
                                            e.max, e.flags, e.get, e.set, e.countoffset, e.offset)
                           : tzl_object_new(gensym("tzl_attr_offset"), gensym(e.name), gensym(e.type),
                                            e.flags, e.get, e.set, e.offset);
    if (attr) tzl_class_addattr(c, attr);
    return attr;
}

void tzl_gl_add_methods(t_tzl_class *c, const tzl_gl_method_entry *entries, size_t count, long type)
{
    // One type serves the whole table, so methods with different argument types need separate
    // calls.
    for (size_t i = 0; i < count; ++i) tzl_class_addmethod(c, entries[i].fn, entries[i].name, type);
}

void tzl_gl_add_attr_labels(t_tzl_class *c, const tzl_gl_attr_label *entries, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const tzl_gl_attr_label &e = entries[i];
        // A label of several words is one text.
        if (e.label) {
            const std::string label = std::string("\"") + e.label + "\"";
            tzl_class_attr_addattr_parse(c, e.name, "label", label.c_str());
        }
        if (e.style) tzl_class_attr_addattr_parse(c, e.name, "style", e.style);
        if (e.enumvals) tzl_class_attr_addattr_parse(c, e.name, "enumvals", e.enumvals);
        if (e.basic) tzl_class_attr_addattr_parse(c, e.name, "basic", "1");
        // A retired attribute stays in the class and is only marked obsolete and hidden.
        if (e.retired) {
            tzl_class_attr_addattr_parse(c, e.name, "obsolete", "1");
            tzl_class_attr_addattr_parse(c, e.name, "invisible", "1");
        }
    }
}
