// The registry of named dictionaries (the namespace "dictionary" of the object
// registry) and the conversions between dictionaries inside atom lists and the symbols
// that stand for them: "obj:dictionary:<name>" references and the placeholders of
// objects that cannot travel by name.
#include <cstdio>
#include <string>

#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/dictobj.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"

namespace {

// Keeps dictionaries findable by name and converts atoms between dictionary objects and symbols
// that stand for them. The dictobj_atom_safety functions turn an object atom into a reference or
// placeholder symbol, while dictobj_convertatoms resolves references and clones what it finds. A
// dictionary obtained from dictobj_findregistered_retain carries a reference that must be given
// back with dictobj_release. Class and namespace checks share the symbols cached by names().
struct Names {
    symbol *dictionary, *atomarray, *string, *dictwrap;
};

const Names &names()
{
    // Built once, on the first call. The initialisers must stay in the order of the fields of
    // Names, since they are matched by position.
    static const Names n = {gensym("dictionary"), gensym("atomarray"), gensym("string"), gensym("dictwrap")};
    return n;
}

// Null and invalid objects are ruled out before the class name is asked for. Comparing pointers is
// enough because gensym returns one symbol per text.
bool is_class(void *x, symbol *name)
{
    return x && !object_isnogood(x) && object_classname(x) == name;
}

bool is_dictionary(void *x)
{
    return is_class(x, names().dictionary);
}

// The reference symbol of a registered dictionary, made directly when the registry
// cannot make it.
symbol *reference_of(symbol *name)
{
    symbol *s = reg_object_singlesym(names().dictionary, name);
    if (s) return s;
    error("could not create registered object single symbol for %s", name->name);
    // The failure is reported, yet the caller still gets a symbol: the name "foo" gives
    // "obj:dictionary:foo".
    std::string text = "obj:";
    text += names().dictionary->name;
    text += ':';
    text += name->name;
    return gensym(text.c_str());
}

// The dictionary held by a dict wrapper: asked of the wrapper itself, so this layer
// does not depend on the wrapper's record.
dictionary *wrapped_dictionary(object *w)
{
    void *d = object_method(w, gensym("getdictionary"));
    return is_dictionary(d) ? static_cast<dictionary *>(d) : nullptr;
}

}  // namespace

dictionary *dictobj_register(dictionary *d, symbol **name)
{
    if (!d || !name || object_isnogood(d)) return nullptr;
    // A null or empty name is replaced by a unique one, which the caller receives through name.
    if (!*name || *name == ps_) *name = symbol_unique();
    return static_cast<dictionary *>(object_register(names().dictionary, *name, d));
}

ruv_err dictobj_unregister(dictionary *d)
{
    if (!d) return RUV_ERR_GENERIC;
    return object_unregister(d);
}

dictionary *dictobj_findregistered_retain(symbol *name)
{
    if (!name) return nullptr;
    void *x = object_findregistered(names().dictionary, name);
    if (!is_dictionary(x)) return nullptr;
    // A failed retain counts as not found, so a non-null result always comes with a reference.
    if (object_retain(x) != RUV_ERR_NONE) return nullptr;
    return static_cast<dictionary *>(x);
}

dictionary *dictobj_findregistered_clone(symbol *name)
{
    // The reference holds the original while it is being cloned and is dropped straight after; the
    // caller receives the copy alone.
    dictionary *d = dictobj_findregistered_retain(name);
    if (!d) return nullptr;
    dictionary *copy = dictionary_clone(d);
    dictobj_release(d);
    return copy;
}

ruv_err dictobj_release(dictionary *d)
{
    if (!d || object_isnogood(d)) return RUV_ERR_GENERIC;
    object_release(d);
    return RUV_ERR_NONE;
}

symbol *dictobj_namefromptr(dictionary *d)
{
    if (!d || object_isnogood(d)) return nullptr;
    symbol *ns = nullptr, *name = nullptr;
    // An object registered in another namespace is treated as having no name.
    if (object_findregisteredbyptr(&ns, &name, d) != RUV_ERR_NONE || ns != names().dictionary) return nullptr;
    return name;
}

long dictobj_atom_safety(atom *a)
{
    return dictobj_atom_safety_flags(a, 0);
}

// Returns 1 when the atom held an object and is now a symbol, 0 when it was left alone. A
// registered dictionary becomes its reference, retained on request; an unregistered one gets a
// reference only if retain is set, because it must first be registered.
long dictobj_atom_safety_flags(atom *a, long retain)
{
    if (!a || a->type != atomtype_obj) return 0;
    void *x = a->value.v_obj;
    const Names &n = names();
    if (is_dictionary(x)) {
        auto *d = static_cast<dictionary *>(x);
        symbol *name = dictobj_namefromptr(d);
        if (name) {
            if (retain) object_retain(d);
            atom_setsym(a, reference_of(name));
        } else if (retain) {
            // The null name makes dictobj_register choose a unique one.
            name = nullptr;
            d = dictobj_register(d, &name);
            atom_setsym(a, d && name ? reference_of(name) : gensym(DICTOBJ_PLACEHOLDER_DICTIONARY));
        } else {
            atom_setsym(a, gensym(DICTOBJ_PLACEHOLDER_DICTIONARY));
        }
    } else if (is_class(x, n.atomarray)) {
        atom_setsym(a, gensym(DICTOBJ_PLACEHOLDER_ATOMARRAY));
    } else if (is_class(x, n.string)) {
        atom_setsym(a, gensym(DICTOBJ_PLACEHOLDER_STRING));
    } else {
        // Null and invalid objects end here too, as is_class rejects them.
        atom_setsym(a, gensym(DICTOBJ_PLACEHOLDER_OTHER));
    }
    return 1;
}

void dictobj_atom_release(atom *a)
{
    // Must run while the atom still holds the object; once it has become a symbol, nothing is
    // released.
    if (a && a->type == atomtype_obj && is_dictionary(a->value.v_obj)) object_release(a->value.v_obj);
}

// Dictionaries, strings and the dictionary inside a wrapper come out as clones, while other
// objects keep the input's pointer, so the output can mix new and shared objects.
ruv_err dictobj_convertatoms(long argc, const atom *in, void *ignored, atom *out)
{
    (void)ignored;
    if (argc < 0 || (argc > 0 && (!in || !out))) return RUV_ERR_GENERIC;
    const Names &n = names();
    for (long i = 0; i < argc; ++i) {
        // Copying first means that plain atoms, unresolved references and failed clones come out
        // as they went in.
        out[i] = in[i];
        object *o = nullptr;
        if (in[i].type == atomtype_obj) {
            o = static_cast<object *>(in[i].value.v_obj);
        } else if (in[i].type == atomtype_sym) {
            symbol *ns = nullptr, *name = nullptr;
            if (reg_object_singlesym_split(in[i].value.v_sym, &ns, &name) == RUV_ERR_NONE &&
                ns == n.dictionary)
                o = static_cast<object *>(object_findregistered(ns, name));
        }
        if (!o || object_isnogood(o)) continue;
        object *result = o;
        if (is_class(o, n.dictwrap)) {
            dictionary *d = wrapped_dictionary(o);
            if (d) result = reinterpret_cast<object *>(dictionary_clone(d));
        } else if (is_dictionary(o)) {
            result = reinterpret_cast<object *>(dictionary_clone(reinterpret_cast<dictionary *>(o)));
        } else if (is_class(o, n.string)) {
            result = object_clone(o);
        }
        if (result) atom_setobj(out + i, result);
    }
    return RUV_ERR_NONE;
}
