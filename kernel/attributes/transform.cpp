// Object transforms: registering a class's transforms with their describing method
// attributes, the default transform built from dictionary-syntax text, and the
// standard transform that writes changed attribute values into the box text as "@"
// arguments (bounded to the box text's size).
#include "ruv/transform.h"

#include <cstring>
#include <string>

#include "kernel/objects/class_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

// The box layer, when it is linked in: a box's object and its text field.
extern "C" __attribute__((weak)) object *jbox_get_object(object *box);
extern "C" __attribute__((weak)) object *jbox_get_textfield(object *box);

namespace {

bool is_rotation(symbol *s)
{
    return s == gensym("rotate") || s == gensym("rotatexyz") || s == gensym("quat");
}

bool frozen(object *obj, symbol *name)
{
    long ac = 0;
    atom *av = nullptr;
    ruv_err err = object_attr_getvalueof_frozen(obj, name, 1, &ac, &av);
    if (av) sysmem_freeptr(av);
    return err == RUV_ERR_NONE;
}

std::string values_text(long ac, atom *av)
{
    long size = 0;
    char *text = nullptr;
    if (atom_gettext(ac, av, &size, &text, 0) != RUV_ERR_NONE || !text) return "";
    std::string s = text;
    sysmem_freeptr(text);
    return s;
}

}  // namespace

ruv_err class_addtransform(ruvclass *c, method fn, const char *name, const char *enabler, const char *label,
                           const char *transformtext)
{
    if (!c || !name) return RUV_ERR_INVALID_PTR;
    ruv_err err = class_addmethod(c, fn ? fn : reinterpret_cast<method>(object_transform_parse), name,
                                  atomtype_cant, 0);
    if (err != RUV_ERR_NONE) return err;
    // Each is kept as one symbol, so the text survives as it is given. Set on the
    // method's object when the class makes it, so that a class still collecting its
    // methods does not make all of their objects for these.
    symbol *selector = gensym(name);
    auto set = [&](const char *attrname, const char *value) {
        atom a;
        atom_setsym(&a, gensym(value));
        return class_method_setattr_atoms(c, selector, attrname, gensym("symbol"), 0, 1, &a);
    };
    if (transformtext) err = set("transform", transformtext);
    err = set("transformlabel", label ? label : "");
    if (enabler) err = set("transformenabler", enabler);
    return err;
}

long object_transform_parse(object *box, symbol *name, dictionary **result)
{
    if (result) *result = nullptr;
    if (!box || object_isnogood(box) || !name || !result) return 0;
    object *mo = class_getmethod_object(object_class(box), name);
    if (!mo) return 0;
    symbol *text = object_attr_getsym(mo, gensym("transform"));
    if (!text || !text->name[0]) return 0;
    // The text is data, never a format.
    *result = dictionary_sprintf("%s", text->name);
    return *result ? 1 : 0;
}

void jnewobj_addstandardtransforms(ruvclass *c)
{
    class_addtransform(c, reinterpret_cast<method>(object_transform_changedattrs), "transform_changedattrs",
                       "transform_changedattrs_enable", "Changed Attributes to Arguments", nullptr);
}

long get_object_name_class(const char *text)
{
    if (!text) return 0;
    if (std::strncmp(text, "tzl.gl.", 7) == 0) return 2;
    if (std::strncmp(text, "tzl.", 4) == 0) return 1;
    return 0;
}

long object_attr_isblacklisted(object *, symbol *name, long kind)
{
    return kind == 2 && (name == gensym("boundcalc") || name == gensym("bounds"));
}

void ob3d_consolodate_rotation_attributes(object *x, dictionary *d)
{
    if (!d) return;
    dictionary_deleteentry(d, gensym("rotate"));
    dictionary_deleteentry(d, gensym("quat"));
    if (dictionary_hasentry(d, gensym("rotatexyz")) || !x) return;
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(x, gensym("rotatexyz"), &ac, &av) == RUV_ERR_NONE && ac > 0)
        dictionary_appendatoms(d, gensym("rotatexyz"), ac, av);
    if (av) sysmem_freeptr(av);
}

long object_transform_changedattrs(object *box, symbol *, dictionary **result)
{
    if (!box || object_isnogood(box) || !result) return 0;
    object *obj = jbox_get_object ? jbox_get_object(box) : nullptr;
    object *field = jbox_get_textfield ? jbox_get_textfield(box) : nullptr;
    const char *text = field ? static_cast<const char *>(object_method(field, gensym("getptr"))) : nullptr;
    if (!obj || !text) return 0;
    return object_transform_changedattrs_fortext(obj, text, result);
}

long object_transform_changedattrs_fortext(object *obj, const char *text, dictionary **result)
{
    if (!obj || !text || !result || object_isnogood(obj)) return 0;
    long ac = 0;
    atom *av = nullptr;
    atom_setparse(&ac, &av, text);
    dictionary *d = dictionary_new();
    if (!d) {
        if (av) sysmem_freeptr(av);
        return 0;
    }
    short count = static_cast<short>(ac > 32767 ? 32767 : ac);
    attr_args_dictionary(d, count, av);
    if (av) sysmem_freeptr(av);

    long kind = get_object_name_class(text);
    long n = 0;
    symbol **names = nullptr;
    object_attr_getnames(obj, &n, &names);
    bool rotation = false;
    for (long i = 0; i < n; i++) {
        symbol *name = names[i];
        if (!object_attr_usercanset(obj, name) || object_attr_isblacklisted(nullptr, name, kind)) continue;
        if (!dictionary_hasentry(d, name) && object_attr_getdirty(obj, name) != 1 && !frozen(obj, name))
            continue;
        if (kind == 2 && is_rotation(name)) rotation = true;
        long vc = 0;
        atom *vv = nullptr;
        if (object_attr_getvalueof(obj, name, &vc, &vv) == RUV_ERR_NONE && vc > 0 &&
            !(atom_gettype(vv) == atomtype_sym && atom_getsym(vv) == ps_))
            dictionary_appendatoms(d, name, vc, vv);
        if (vv) sysmem_freeptr(vv);
    }
    if (names) sysmem_freeptr(names);
    if (rotation) ob3d_consolodate_rotation_attributes(obj, d);

    std::string out = text;
    size_t at = out.find('@');
    if (at != std::string::npos) out.erase(at);
    long keys = 0;
    symbol **order = nullptr;
    dictionary_getkeys_ordered(d, &keys, &order);
    for (long i = 0; i < keys; i++) {
        long vc = 0;
        atom *vv = nullptr;
        if (dictionary_getatoms(d, order[i], &vc, &vv) != RUV_ERR_NONE) continue;
        out += " @";
        out += order[i]->name;
        out += " ";
        out += values_text(vc, vv);
    }
    if (order) dictionary_freekeys(d, keys, order);
    object_free(d);
    if (out.size() >= TRANSFORM_TEXT_MAX) {
        object_error(obj, "transform: the new box text would be longer than %d bytes",
                     TRANSFORM_TEXT_MAX - 1);
        return -1;
    }
    dictionary *r = dictionary_new();
    if (!r) return 0;
    dictionary_appendsym(r, gensym("ruvclass"), gensym("newobj"));
    long status = dictionary_appendstring(r, gensym("text"), out.c_str());
    *result = r;
    return status;
}
