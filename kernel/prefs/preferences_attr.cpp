// Preferences as attributes: each preference is an attribute of the store object
// (and of every class given to preferences_ruvclass), whose label, style and
// category are attributes of the attribute, so that the inspector and the
// preferences window read them as they read any attribute.
#include <algorithm>

#include "kernel/attributes/attr_deferred.h"
#include "kernel/prefs/preferences_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/hashtab.h"
#include "ruv/object.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

using ruv_prefs::Preference;

ruv_err attr_get(void *, void *attribute, long *ac, atom **av)
{
    Preference *p = ruv_prefs::preference_find(attr_getname(static_cast<object *>(attribute)));
    if (!p || !ac || !av) return RUV_ERR_GENERIC;
    return ruv_prefs::preference_read(p, ac, av);
}

ruv_err attr_set(void *, void *attribute, long ac, atom *av)
{
    Preference *p = ruv_prefs::preference_find(attr_getname(static_cast<object *>(attribute)));
    if (!p) return RUV_ERR_GENERIC;
    return ruv_prefs::preference_write(p, ac, av);
}

// The names every preference's attribute is described with, interned once.
struct DescribeSymbols {
    symbol *label = gensym("label"), *style = gensym("style"), *category = gensym("category"),
           *invisible = gensym("invisible"), *symbol_type = gensym("symbol"), *char_type = gensym("char");
};

const DescribeSymbols &describe_symbols()
{
    static const DescribeSymbols s;
    return s;
}

// An attribute of the preference's attribute, kept until something reads the
// attribute's own attributes (most preferences are never shown in a run), or added
// at once to an attribute that has its table already.
void add_to(object *attribute, symbol *key, symbol *type, atom *value)
{
    if (!ruv_attr_deferred::defer_atoms(attribute, key, type, 0, 1, value))
        object_addattr_atoms(attribute, key->name, type, 0, 1, value);
}

void describe(object *attribute, const Preference *p)
{
    const DescribeSymbols &s = describe_symbols();
    attr_setflags(attribute, p->attrflags);
    const struct {
        symbol *key;
        symbol *value;
    } texts[] = {{s.label, p->label}, {s.style, p->style}, {s.category, p->category}};
    for (const auto &t : texts) {
        if (!t.value || t.value == ps_) continue;
        atom a{};
        atom_setsym(&a, t.value);
        add_to(attribute, t.key, s.symbol_type, &a);
    }
    // A hidden preference is kept out of every inspector of the preferences, and one
    // defined again without the flag comes back.
    atom hidden{};
    atom_setlong(&hidden, (p->prefflags & PREFERENCE_FLAG_HIDDEN) ? 1 : 0);
    add_to(attribute, s.invisible, s.char_type, &hidden);
}

object *make_attribute(const Preference *p)
{
    object *a = attribute_new(p->name->name, p->type, p->attrflags, reinterpret_cast<method>(attr_get),
                              reinterpret_cast<method>(attr_set));
    if (a) describe(a, p);
    return a;
}

// The preference's attribute on class c: one made here earlier (also by a store
// of an earlier start in this process) is taken up again and refreshed; a class
// attribute of the same name that is not a preference is left alone (null).
object *on_class(Preference *p, ruvclass *c)
{
    if (!c) return nullptr;
    if (object *existing = class_attr_get(c, p->name)) {
        if (reinterpret_cast<attr *>(existing)->get != reinterpret_cast<method>(attr_get)) return nullptr;
        attr_settype(existing, p->type);
        describe(existing, p);
        return existing;
    }
    object *a = make_attribute(p);
    if (a && class_addattr(c, a) != RUV_ERR_NONE) {
        object_free(a);
        a = nullptr;
    }
    return a;
}

}  // namespace

namespace ruv_prefs {

void attach_attribute(Preference *p, object *, const std::vector<ruvclass *> &classes)
{
    // On the store's class, so that the store object and everyone holding
    // preferences_class() see it as a class attribute.
    p->attribute = on_class(p, preferences_class());
    for (ruvclass *c : classes) {
        object *a = on_class(p, c);
        if (a &&
            std::find(p->classAttributes.begin(), p->classAttributes.end(), a) == p->classAttributes.end())
            p->classAttributes.push_back(a);
    }
}

void detach_attribute(Preference *p, const std::vector<ruvclass *> &)
{
    // Attributes stay with their classes: they find the preference by name, answer
    // -1 while it is not defined, and are taken up again when it is.
    p->attribute = nullptr;
    p->classAttributes.clear();
}

}  // namespace ruv_prefs
