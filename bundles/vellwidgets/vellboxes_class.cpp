// The class set-up shared by the toggle, button, menu and drop area: the common
// record's attributes, parameter attributes and focus messages, and small attribute
// helpers.
#include <cstring>

#include "bundles/vellwidgets/vellboxes.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/typedcall.h"

// Puts attributes on a class in two stages: first an attribute object built from an offset into
// the widget's structure, then its label, category and other properties, attached by attribute
// name. The properties find their target by that name, so the attribute has to be added first.
// Callers pass the offset of their common record, and the field's own offset is added to it, so
// one routine serves structures of different layouts. The last routine works on an instance and
// its dictionary instead.
void vellbox_attrattr(ruvclass *c, const char *attr, const char *name, const char *type, const char *value)
{
    class_attr_addattr_parse(c, attr, name, gensym(type), 0, value);
}

object *vellbox_class_addnumber(ruvclass *c, const char *name, const char *type, long offset, const char *label,
                                const char *category, const char *deflt, const char *enumvals, method set)
{
    object *a = attr_offset_new(name, gensym(type), 0, nullptr, set, offset);
    if (!a || class_addattr(c, a) != RUV_ERR_NONE) return nullptr;
    // The label goes in as a ready symbol, so one with spaces stays a single value and needs no
    // quotes, unlike text that is parsed.
    class_attr_addattr_format(c, name, "label", gensym("symbol"), 0, "s", gensym(label));
    vellbox_attrattr(c, name, "category", "symbol", category);
    if (deflt) vellbox_attrattr(c, name, "default", type, deflt);
    if (enumvals) {
        vellbox_attrattr(c, name, "style", "symbol", "enumindex");
        vellbox_attrattr(c, name, "enumvals", "atom", enumvals);
    }
    return a;
}

void vellbox_class_addparam(ruvclass *c, long common)
{
    if (object *a = attr_offset_new("hasfocus", gensym("char"), 512, nullptr, nullptr,
                                    common + offsetof(vellutils_common, hasfocus)))
        class_addattr(c, a);
    vellbox_attrattr(c, "hasfocus", "invisible", "long", "1");
    vellbox_attrattr(c, "hasfocus", "paint", "long", "1");
    vellbox_class_addnumber(c, "active", "char", common + offsetof(vellutils_common, active), "Enabled", "Behavior",
                            "1");
    vellbox_attrattr(c, "active", "style", "symbol", "onoff");
    vellbox_attrattr(c, "active", "paint", "long", "1");
    vellbox_attrattr(c, "active", "save", "long", "1");
    class_parameter_init(c);
    vellbox_attrattr(c, "parameter_enable", "invisible", "long", "1");
    if (object *a = attr_offset_new("learning", gensym("char"), 0, nullptr, nullptr,
                                    common + offsetof(vellutils_common, learning)))
        class_addattr(c, a);
    vellbox_attrattr(c, "learning", "paint", "long", "1");
    vellbox_attrattr(c, "learning", "invisible", "long", "1");
    class_addmethod(c, vell_method(vellutils_generic_focusgained), "focusgained", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellutils_generic_focuslost), "focuslost", atomtype_cant, 0);
}

void vellbox_class_onoff(ruvclass *c)
{
    atom a[2];
    atom_setfloat(a, 1.0);
    class_parameter_setinfo(c, 7, 1, a);
    atom_setsym(a, gensym("off"));
    atom_setsym(a + 1, gensym("on"));
    // The order fixes the meaning: entry 0 reads "off" and entry 1 "on", matching the values 0 and
    // 1.
    class_parameter_setinfo(c, 8, 2, a);
}

void vellbox_enable_parameter(object *x, dictionary *d)
{
    object_attr_setlong(x, __vell_sym_parameter_enable, 1);
    // Written to the dictionary too, because callers process it afterwards and a stored 0 there
    // would undo the line above.
    if (d) dictionary_appendlong(d, __vell_sym_parameter_enable, 1);
}
