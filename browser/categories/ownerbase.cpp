// The standard attributes and the shared helpers of the list-making category owners.
#include "browser/categories/ownerbase.h"

#include <cstddef>

#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/translation.h"

namespace ruv_owner {

namespace {

// Builds the class and the object that several category owners share, with the dictionaries and
// texts they hand on. owner_class publishes attributes by their offset in OwnerBase, owner_methods
// adds the messages, and owner_new allocates from that class and fills the same fields. A type
// built on these must therefore begin with an OwnerBase and pass its own full size to owner_class.
void add_attr(ruvclass *c, const char *name, const char *type, size_t offset)
{
    class_addattr(c, attr_offset_new(name, gensym(type), 0, nullptr, nullptr, static_cast<long>(offset)));
}

}  // namespace

ruvclass *owner_class(const char *name, long size, bool results_classname, method free, bool detailsheight)
{
    // No constructor is given, as instances are made through owner_new.
    ruvclass *c = class_new(name, nullptr, free, size, nullptr, 0);
    if (!c) return nullptr;
    add_attr(c, "rowheight", "long", offsetof(OwnerBase, rowheight));
    // The flag decides only whether the attribute is published; the field exists and is filled by
    // owner_new either way.
    if (detailsheight) add_attr(c, "detailsheight", "long", offsetof(OwnerBase, detailsheight));
    add_attr(c, "label", "symbol", offsetof(OwnerBase, label));
    add_attr(c, "description", "symbol", offsetof(OwnerBase, description));
    add_attr(c, "omnistring", "symbol", offsetof(OwnerBase, omnistring));
    add_attr(c, "prefix", "symbol", offsetof(OwnerBase, prefix));
    add_attr(c, "kind", "symbol", offsetof(OwnerBase, kind));
    if (results_classname) add_attr(c, "results_classname", "symbol", offsetof(OwnerBase, results_classname));
    add_attr(c, "multiselect", "char", offsetof(OwnerBase, multiselect));
    class_register(gensym("nobox"), c);
    return c;
}

void owner_methods(ruvclass *c, std::initializer_list<OwnerMethod> methods)
{
    // Registered without argument types, so each handler's signature must match what the sender
    // passes.
    for (const OwnerMethod &m : methods) class_addmethod(c, m.m, m.name, atomtype_cant, 0);
}

void owner_follow_collections(void *owner)
{
    // A null thing means no manager is bound to the name at this moment; then nothing is attached,
    // and nothing here tries again later.
    if (auto *manager = static_cast<object *>(gensym("##collectionmanager##")->thing))
        object_attach_byptr(owner, manager);
}

OwnerBase *owner_new(ruvclass *c, const OwnerLook &look)
{
    auto *x = static_cast<OwnerBase *>(object_alloc(c));
    // Fills the OwnerBase part only; fields a larger type adds after it are for the caller to set.
    if (!x) return nullptr;
    x->rowheight = look.rowheight;
    x->detailsheight = look.detailsheight;
    x->label = gensym_tr(look.label);
    x->description = gensym_tr(look.description);
    x->omnistring = gensym(look.omnistring);
    x->prefix = gensym(look.prefix);
    x->kind = gensym(look.kind);
    x->results_classname = gensym("");
    x->multiselect = look.multiselect;
    return x;
}

dictionary *tabs_dictionary(const std::vector<symbol *> &labels)
{
    atomarray *tabs = atomarray_new(0, nullptr);
    // Lets the array free the tab dictionaries with itself, as no other pointer to them is kept.
    atomarray_flags(tabs, ATOMARRAY_FLAG_FREECHILDREN);
    for (symbol *label : labels) {
        dictionary *tab = dictionary_new();
        dictionary_appendsym(tab, gensym("label"), label);
        atom a;
        atom_setobj(&a, tab);
        atomarray_appendatom(tabs, &a);
    }
    dictionary *d = dictionary_new();
    dictionary_appendatomarray(d, gensym("tabs"), reinterpret_cast<object *>(tabs));
    dictionary_appendlong(d, gensym("defaultvalue"), 0);
    return d;
}

dictionary *category_extra(symbol *name)
{
    dictionary *d = dictionary_new();
    // A null name gives an empty dictionary, not a null one.
    if (name) dictionary_appendsym(d, gensym("category"), name);
    return d;
}

dictionary *entry_metadata(dictionary *entry)
{
    object *meta = nullptr;
    if (!entry || dictionary_getdictionary(entry, gensym("metadata"), &meta) != 0) return nullptr;
    return reinterpret_cast<dictionary *>(meta);
}

symbol *sym_or_empty(dictionary *d, const char *key)
{
    symbol *s = nullptr;
    // Missing dictionary, missing key and null value all end as the empty symbol, so callers can
    // read the name without a check.
    if (!d || dictionary_getsym(d, gensym(key), &s) != 0 || !s) return gensym("");
    return s;
}

std::string before_last_dot(std::string_view name)
{
    const size_t dot = name.rfind('.');
    // "a.b.txt" gives "a.b", a name without a dot comes back whole, and ".x" gives an empty
    // string.
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

std::string markup_escaped(std::string_view text)
{
    std::string out;
    // Works from the input one byte at a time, so an ampersand added by one replacement is never
    // escaped again, and multi-byte characters pass through unchanged.
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

}  // namespace ruv_owner
