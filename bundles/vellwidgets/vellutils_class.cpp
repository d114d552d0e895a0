// The class set-up every box widget of the bundle shares: the record's attributes,
// the messages of the common layer and colour attributes with host-palette defaults.
#include <cstring>

#include "bundles/vellwidgets/vellutils.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/jgraphics.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// Fills in a widget class at registration time: the first public set-up call adds the shared
// record's attributes and messages, and a second, called once per colour, adds one colour
// attribute with its default. Attributes are bound to byte offsets inside the widget, so each
// offset passed in must match the struct the class is registered for. An attribute has to exist
// before attributes are hung on it by name, which fixes the order of the calls. Colour defaults
// come from the built-in table, while the runtime lookup asks the host first.
void add_char(ruvclass *c, const char *name, long offset, long flags, method set = nullptr)
{
    if (object *a = attr_offset_new(name, gensym("char"), flags, nullptr, set, offset)) class_addattr(c, a);
}

void attrattr(ruvclass *c, const char *attr, const char *name, const char *type, const char *value)
{
    class_attr_addattr_parse(c, attr, name, gensym(type), 0, value);
}

long palette_index(const char *entry)
{
    // Symbols are interned, so equal names share one pointer and comparing pointers is enough. The
    // first match wins; -1 means the table has no such entry.
    symbol *name = gensym(entry);
    for (long i = 0; i < vell_default_color_count(); ++i)
        if (vell_default_color_symbol(i) == name) return i;
    return -1;
}

}  // namespace

void vellutils_palette_color(const char *entry, jrgba *out)
{
    if (!out) return;
    // A return of 0 means the host supplied the colour; the built-in table is read only after the
    // host has failed.
    if (object_parameter_color_get(nullptr, gensym(entry), out) == 0) return;
    vell_default_color_rgba(out, palette_index(entry));
}

void vellutils_class_addcommon(ruvclass *c, long common)
{
    // `common` is where the record starts inside the widget, and offsetof adds the field's place
    // in it: a record at byte 200 with the field at byte 8 gives 208.
    add_char(c, "hasfocus", common + offsetof(vellutils_common, hasfocus), 512);
    attrattr(c, "hasfocus", "invisible", "long", "1");
    attrattr(c, "hasfocus", "paint", "long", "1");

    add_char(c, "active", common + offsetof(vellutils_common, active), 0);
    attrattr(c, "active", "default", "char", "1");
    attrattr(c, "active", "paint", "long", "1");
    attrattr(c, "active", "style", "symbol", "onoff");
    attrattr(c, "active", "label", "symbol", "Enabled");
    attrattr(c, "active", "category", "symbol", "Behavior");
    attrattr(c, "active", "save", "long", "1");

    // "parameter_enable" is not added by hand here, so it can be marked invisible only after this
    // call has set up the parameter attributes.
    class_parameter_init(c);
    attrattr(c, "parameter_enable", "invisible", "long", "1");

    add_char(c, "learning", common + offsetof(vellutils_common, learning), 0);
    attrattr(c, "learning", "paint", "long", "1");
    attrattr(c, "learning", "invisible", "long", "1");

    // The trailing 0 ends each list of argument types. Messages marked atomtype_cant get their raw
    // C arguments without type checks, so each handler's signature must agree with what the sender
    // passes.
    class_addmethod(c, vell_method(vellutils_assist), "assist", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellutils_preset), "preset", 0);
    class_addmethod(c, vell_method(vellutils_generic_rawfloat), "rawfloat", atomtype_float, 0);
    class_addmethod(c, vell_method(vellutils_generic_focusgained), "focusgained", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellutils_generic_focuslost), "focuslost", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellutils_generic_mousedoubleclick), "mousedoubleclick", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellutils_generic_key), "key", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellutils_generic_keyfilter), "keyfilter", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellutils_generic_enter), "enter", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellutils_generic_tostring), "tostring", atomtype_cant, 0);
}

void vellutils_class_addcolor(ruvclass *c, const char *name, long offset, const char *entry,
                              const char *label)
{
    // The focus frame's colour lives in the common record and has a setter of its own.
    const bool focus = !std::strcmp(name, "focusbordercolor");
    method set =
        focus ? vell_method(vellutils_generic_focusbordercolor_setattr) : vell_method(jgraphics_attr_setrgba);
    // Four consecutive doubles starting at `offset`, which is used as it stands: unlike the record
    // set-up, nothing is added to it, so a colour inside the record needs its full offset.
    object *a = attr_offset_array_new(name, gensym("float64"), 4, 0, nullptr, set, 0, offset);
    if (!a || class_addattr(c, a) != RUV_ERR_NONE) return;
    attrattr(c, name, "style", "symbol", "rgba");
    attrattr(c, name, "save", "long", "1");
    attrattr(c, name, "paint", "long", "1");
    attrattr(c, name, "category", "symbol", "Color");
    class_attr_addattr_format(c, name, "label", gensym("symbol"), 0, "s", gensym(label));
    // An entry missing from the table leaves the attribute usable but without a default. Otherwise
    // the table's value is stored as text, and the entry's name is registered beside it to tie the
    // attribute to the palette.
    const long index = palette_index(entry);
    if (index >= 0) {
        class_attr_addattr_parse(c, name, "defaultname", gensym("float64"), 0,
                                 vell_default_color_rgbastring(index));
        class_parameter_register_default_color(c, gensym(name), gensym(entry));
    }
}
