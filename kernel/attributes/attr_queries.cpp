// The attribute questions of the inspector, answered from the attribute and its own
// attributes as the object uses them now (its own copy, else its class's).
#include "ruv/attr_queries.h"

#include <cstring>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

bool has(void *x, symbol *name)
{
    return x && name && object_attr_get(x, name);
}

bool flag(void *x, symbol *name, const char *key)
{
    return has(x, name) && object_attr_attr_getlong(x, name, S(key)) != 0;
}

// The first symbol of an attribute-of-attribute, or null.
symbol *attrattr_sym(void *x, symbol *name, const char *key)
{
    long ac = 0;
    atom *av = nullptr;
    symbol *out = nullptr;
    if (object_attr_attr_getvalueof(x, name, S(key), &ac, &av) == RUV_ERR_NONE && ac > 0 && av &&
        atom_gettype(av) == atomtype_sym)
        out = atom_getsym(av);
    if (av) sysmem_freeptr(av);
    return out;
}

bool category_is_parameter(void *x, symbol *name)
{
    return attrattr_sym(x, name, "category") == S("Parameter");
}

bool onesymbol_editor(symbol *type)
{
    return type == S("text_onesymbol") || type == S("text_large_onesymbol");
}

void empty_text(long *length, char **text)
{
    if (length) *length = 0;
    if (!text) return;
    *text = static_cast<char *>(sysmem_newptr(1));
    if (*text) **text = 0;
}

// The atoms converted with the flags into a new text; false when that gave none.
bool atoms_text(long ac, atom *av, long flags, long *length, char **text)
{
    long size = 0;
    char *out = nullptr;
    if (atom_gettext(ac, av, &size, &out, flags) != RUV_ERR_NONE || !out) {
        if (out) sysmem_freeptr(out);
        return false;
    }
    *text = out;
    *length = static_cast<long>(std::strlen(out));
    return true;
}

}  // namespace

long object_attr_inspectable(void *x, symbol *name)
{
    if (!x || !name || !object_attr_get(x, name) || !object_attr_usercanget(x, name)) return 0;
    static symbol *alias = gensym("alias");
    static symbol *invisible = gensym("invisible");
    static symbol *dynamicattr = gensym("dynamicattr");
    if (object_attr_attr_get(x, name, alias)) return 0;
    return !object_attr_attr_getlong(x, name, invisible) && !object_attr_attr_getlong(x, name, dynamicattr);
}

long object_attr_unique(void *x, symbol *name)
{
    return flag(x, name, "unique") ? 1 : 0;
}

long object_attr_jboxattr(void *x, symbol *name)
{
    return flag(x, name, "jboxattr") ? 1 : 0;
}

long object_attr_frozen(void *x, symbol *name)
{
    return flag(x, name, "frozen") ? 1 : 0;
}

long object_attr_numeric(void *x, symbol *name)
{
    object *a = has(x, name) ? object_attr_get(x, name) : nullptr;
    if (!a) return 0;
    if (reinterpret_cast<intptr_t>(object_method(a, S("getsize"))) > 1) return 0;
    symbol *type = attr_gettype(a);
    if (type == S("float64") || type == S("float32") || type == S("atom_float")) return 2;
    if (type == S("char") || type == S("long") || type == S("atom_long")) return 1;
    return 0;
}

long object_attr_saveable(void *x, symbol *name)
{
    return flag(x, name, "save") || flag(x, name, "jboxattr") || flag(x, name, "selfsave") ? 1 : 0;
}

long object_attr_isparam(void *x, symbol *name)
{
    return has(x, name) && object_attr_get(x, S("parameter_enable")) && category_is_parameter(x, name) ? 1
                                                                                                       : 0;
}

long object_attr_params_purgeable(void *x, symbol *name)
{
    if (!has(x, name) || name == S("parameter_enable") || name == S("parameter_mappable")) return 0;
    if (!object_attr_get(x, S("parameter_enable")) || object_attr_getlong(x, S("parameter_enable")) != 0)
        return 0;
    return category_is_parameter(x, name) ? 1 : 0;
}

symbol *object_attr_getlabel(void *x, symbol *name)
{
    if (!has(x, name)) return name;
    symbol *label = attrattr_sym(x, name, "label");
    return label && label != S("") ? label : name;
}

long object_attr_hasdefault(void *x, symbol *name)
{
    return has(x, name) && (object_attr_attr_get(x, name, S("default")) ||
                            object_attr_attr_get(x, name, S("defaultname")))
               ? 1
               : 0;
}

long object_attr_appearancedefault(void *x, symbol *name)
{
    return has(x, name) && object_attr_attr_get(x, name, S("appearance_default")) ? 1 : 0;
}

symbol *object_attr_geteditortype(void *x, symbol *name)
{
    symbol *style = has(x, name) ? attrattr_sym(x, name, "style") : nullptr;
    if (!style || style == S("")) {
        object *a = has(x, name) ? object_attr_get(x, name) : nullptr;
        const long size =
            a ? static_cast<long>(reinterpret_cast<intptr_t>(object_method(a, S("getsize")))) : 0;
        symbol *type = a ? attr_gettype(a) : nullptr;
        if (size >= 2 || type == S("atom") || type == S("symbol")) return S("text");
        if (type == S("float32") || type == S("float64")) return S("flonum");
        if (type == S("char") || type == S("long")) return S("number");
        if (type == S("text_onesymbol")) return S("text_onesymbol");
        return S("text");
    }
    if (style == S("enum") && (name == S("fontsize") || name == S("default_fontsize"))) return S("fontsize");
    return style;
}

void object_attr_gettext(void *x, symbol *name, long *length, char **text)
{
    object_attr_gettext_frozen(x, name, 0, length, text);
}

void object_attr_gettext_frozen(void *x, symbol *name, long frozen, long *length, char **text)
{
    if (!length || !text) return;
    *length = 0;
    *text = nullptr;
    if (!has(x, name)) return empty_text(length, text);
    const long onesym = onesymbol_editor(object_attr_geteditortype(x, name)) ? 2 : 0;
    long ac = 0;
    atom *av = nullptr;
    if (frozen) {
        if (object_attr_getvalueof_frozen(x, name, 1, &ac, &av) == RUV_ERR_NONE && ac > 0 && av)
            atoms_text(ac, av, 65 | ATOM_GETTEXT_FORCE_ZEROS | onesym, length, text);
    } else if (object_attr_getvalueof(x, name, &ac, &av) == RUV_ERR_NONE && ac > 0 && av) {
        if (atom_gettype(av) == atomtype_obj) {
            if (object_getmethod(x, S("getattrtext")))
                object_method(x, S("getattrtext"), name, reinterpret_cast<void *>(ac), av, length, text);
            else
                atoms_text(1, av, 0, length, text);
        } else {
            object *a = object_attr_get(x, name);
            const long flags = 1 | onesym;
            object_method(a, S("gettext"), object_attr_gettarget(x, name), length, text,
                          reinterpret_cast<void *>(0), reinterpret_cast<void *>(0),
                          reinterpret_cast<void *>(flags));
            if (!*text) atoms_text(ac, av, flags, length, text);
        }
    }
    if (av) sysmem_freeptr(av);
    if (!*text)
        empty_text(length, text);
    else
        *length = static_cast<long>(std::strlen(*text));
}

long frozen_comparevalue(void *x, symbol *name)
{
    if (!object_attr_frozen(x, name)) return 0;
    long fc = 0, cc = 0;
    atom *fv = nullptr, *cv = nullptr;
    const bool gotf = object_attr_getvalueof_frozen(x, name, 1, &fc, &fv) == RUV_ERR_NONE;
    object_attr_getvalueof(x, name, &cc, &cv);
    long same = gotf && fc == cc ? 1 : 0;
    for (long i = 0; same && i < fc; ++i)
        if (!atom_equal(fv + i, cv + i)) same = 0;
    if (fv) sysmem_freeptr(fv);
    if (cv) sysmem_freeptr(cv);
    return same;
}
