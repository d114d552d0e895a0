// The record's attributes and the shared messages of the widgets without typed entry.
#include "bundles/vellwidgets/vellutils_classrecord.h"

#include <cstring>
#include <initializer_list>

#include "bundles/vellwidgets/vellutils.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/parameter.h"
#include "ruv/typedcall.h"

namespace {

// Registers the shared record's attributes and a reduced set of messages, working from short lists
// of name and text. The list function picks the value type from the name of each
// attribute-attribute, so callers never state a type. The record set-up adds each attribute first
// and then describes it by name, and other class set-ups can describe their own attributes through
// the same list function.
void add_char(ruvclass *c, const char *name, long offset, long flags)
{
    if (object *a = attr_offset_new(name, gensym("char"), flags, nullptr, nullptr, offset))
        class_addattr(c, a);
}

// The type an attribute-attribute's value is read as: words, atoms (numbers stay
// numbers) or a number.
const char *type_of(const char *name)
{
    // A name found in neither list is read as a long, so a new attribute-attribute holding text
    // must be added here. For example "style" gives symbol, "enumvals" gives atom and "paint"
    // falls through to long.
    static const char *const words[] = {"style", "category", "introduced"};
    static const char *const atoms[] = {"enumvals", "defaultname", "default"};
    for (const char *w : words)
        if (!std::strcmp(name, w)) return "symbol";
    for (const char *a : atoms)
        if (!std::strcmp(name, a)) return "atom";
    return "long";
}

}  // namespace

void vellutils_class_attrattrs(ruvclass *c, const char *attr, std::initializer_list<vellutils_attrattr> list)
{
    for (const vellutils_attrattr &a : list) {
        // A label is passed as one interned symbol, so a text with spaces such as "Fine Tune"
        // stays whole instead of being parsed into separate words.
        if (!std::strcmp(a.name, "label"))
            class_attr_addattr_format(c, attr, "label", gensym("symbol"), 0, "s", gensym(a.value));
        else
            class_attr_addattr_parse(c, attr, a.name, gensym(type_of(a.name)), 0, a.value);
    }
}

void vellutils_class_addrecord(ruvclass *c, long common)
{
    add_char(c, "hasfocus", common + offsetof(vellutils_common, hasfocus), 512);
    vellutils_class_attrattrs(c, "hasfocus", {{"invisible", "1"}, {"paint", "1"}});
    add_char(c, "active", common + offsetof(vellutils_common, active), 0);
    vellutils_class_attrattrs(c, "active",
                              {{"default", "1"},
                               {"paint", "1"},
                               {"style", "onoff"},
                               {"label", "Enabled"},
                               {"category", "Behavior"},
                               {"save", "1"}});
    // Has to come before the next line, which describes an attribute that this call brings in.
    class_parameter_init(c);
    vellutils_class_attrattrs(c, "parameter_enable", {{"invisible", "1"}});
    add_char(c, "learning", common + offsetof(vellutils_common, learning), 0);
    vellutils_class_attrattrs(c, "learning", {{"paint", "1"}, {"invisible", "1"}});

    class_addmethod(c, vell_method(vellutils_preset), "preset", 0);
    class_addmethod(c, vell_method(vellutils_generic_rawfloat), "rawfloat", atomtype_float, 0);
    class_addmethod(c, vell_method(vellutils_generic_focusgained), "focusgained", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellutils_generic_focuslost), "focuslost", atomtype_cant, 0);
}
