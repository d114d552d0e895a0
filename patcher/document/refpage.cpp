// The reference lookup and its class-information provider. The provider answers from
// the documentation source the program registers (classinfo.cpp); its cache is
// cleared on request and when the file index reports an update.
#include "ruv/refpage.h"

#include <cstring>
#include <string>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/classinfo.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// The provider owns its cache and borrows the listener, which it only detaches from. One instance,
// held in g_provider, serves the whole program.
struct t_classinfo_provider {
    object ob;
    hashtab *cache;
    object *listener;  // the file index's, when it has one
};

ruvclass *g_provider_class = nullptr;
t_classinfo_provider *g_provider = nullptr;
symbol *g_sourcepath = nullptr, *g_destinationpath = nullptr, *g_testpath = nullptr;

void clear_cache(t_classinfo_provider *x)
{
    if (x && x->cache) hashtab_clear(x->cache);
}

// Runs some time after the notification that asked for it. By then object_refpage_free may have
// cleared g_provider, so the pointer is compared before it is followed, and a call for a departed
// provider does nothing.
void deferred_clear(t_classinfo_provider *x, symbol *, long, atom *)
{
    if (x == g_provider) clear_cache(x);
}

// A sender that announces its own "free" is detached at once, and the listener pointer is dropped
// with it, so that provider_free does not detach from a dead object. An "update" without data only
// schedules the clearing through deferred_clear.
ruv_err provider_notify(t_classinfo_provider *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == gensym("free")) {
        object_detach_byptr(x, sender);
        if (sender == x->listener) x->listener = nullptr;
    } else if (data) {
        // Other messages with data concern no documentation.
    } else if (msg == gensym("update")) {
        defer(x, reinterpret_cast<method>(deferred_clear), nullptr, 0, nullptr);
    }
    return RUV_ERR_NONE;
}

void *provider_new()
{
    auto *x = static_cast<t_classinfo_provider *>(object_alloc(g_provider_class));
    if (!x) return nullptr;
    x->cache = hashtab_new(0);
    return x;
}

// Detaches from the listener first, so that no notification arrives while the cache is being taken
// down.
void provider_free(t_classinfo_provider *x)
{
    if (x->listener) object_detach_byptr(x, x->listener);
    x->listener = nullptr;
    clear_cache(x);
    if (x->cache) object_free(x->cache);
    x->cache = nullptr;
}

bool starts_with(const char *s, const char *prefix)
{
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// A null method object, an absent attribute and an attribute of zero all read as 0, so callers can
// test flags without asking first whether they exist.
long method_attr_long(object *m, const char *name)
{
    return m && object_attr_get(m, gensym(name)) ? object_attr_getlong(m, gensym(name)) : 0;
}

}  // namespace

// Can be called again: the class and the instance have separate guards, so after
// object_refpage_free a new provider is made from the class already registered.
void object_refpage_init(void)
{
    if (!g_provider_class) {
        ruvclass *c =
            class_new("classinfo_provider", reinterpret_cast<method>(provider_new),
                      reinterpret_cast<method>(provider_free), sizeof(t_classinfo_provider), nullptr, 0);
        class_addmethod(c, reinterpret_cast<method>(provider_notify), "notify", atomtype_cant, 0);
        class_register(gensym("nobox"), c);
        g_provider_class = c;
    }
    for (const char *name : {"tzl.qt.movie", "tzl.qt.grab", "tzl.qt.record", "mcwrappermethod", "snapshot"})
        gensym(name);
    if (!g_provider)
        g_provider = static_cast<t_classinfo_provider *>(object_new(gensym("nobox"), g_provider_class->name));
}

void object_refpage_free(void)
{
    if (g_provider) {
        t_classinfo_provider *x = g_provider;
        // Cleared before the object is freed, so that a deferred_clear still waiting finds no
        // match and leaves the cache alone.
        g_provider = nullptr;
        object_free(x);
    }
    if (object *app = static_cast<object *>(gensym("ruv")->thing); app && !object_isnogood(app))
        object_method(app, gensym("killjargon"));
}

void object_refpage_invalidate_cache(void)
{
    clear_cache(g_provider);
}

void object_refpage_setsourcepath(symbol *path)
{
    g_sourcepath = path;
}

void object_refpage_setdestinationpath(symbol *path)
{
    g_destinationpath = path;
}

void object_refpage_settestpath(symbol *path)
{
    g_testpath = path;
}

// Only the class's name is passed on; the lookup is made in "box" whatever namespace the class was
// registered in.
dictionary *object_refpage_get_class_info(ruvclass *c)
{
    return c ? object_refpage_get_class_info_fromclassname(c->name) : nullptr;
}

dictionary *object_refpage_get_class_info_fromclassname(symbol *classname)
{
    return object_refpage_get_class_info_fromclassname_ex(gensym("box"), classname);
}

dictionary *object_refpage_get_fallback_dictionary_item(object *, symbol *)
{
    return nullptr;
}

// Maps an object name to the name of its reference page. A null name gives the empty symbol, and a
// name without a help entry comes back unchanged, except that "jpatcher" becomes "patcher".
symbol *object_refpage_objname2objname_impl(symbol *name, object *x)
{
    if (!name) return gensym("");
    if (name == gensym("tzl.qt.movie") || name == gensym("tzl.qt.grab") || name == gensym("tzl.qt.record"))
        return name;
    char help[1024] = "";
    if (!nametab_helpname(help, name)) return name == gensym("jpatcher") ? gensym("patcher") : name;
    if (!starts_with(name->name, "mc.")) return gensym(help);
    symbol *file = nametab_filename_for_helpname(gensym(help));
    // A wrapped object gets the prefix put back: help name "foo~" becomes "mc.foo~".
    if (file && std::strcmp(file->name, "mc.wrapper~") == 0)
        return gensym((std::string("mc.") + help).c_str());
    if (!x) return name;
    // The object may replace the name in the buffer; if it has no such method, the help name found
    // above stands.
    if (zgetfn(x, gensym("refpagename"))) object_method(x, gensym("refpagename"), help);
    return gensym(help);
}

symbol *object_refpage_objname2objname(symbol *name)
{
    return object_refpage_objname2objname_impl(name, nullptr);
}

// The buffer is left untouched when the object has no "refpagename" method. Otherwise it is
// emptied first, so a method that writes nothing yields an empty string.
void object_getrefpagefilename_ext(object *x, symbol *, char *buffer)
{
    if (!x || !buffer || !zgetfn(x, gensym("refpagename"))) return;
    buffer[0] = 0;
    object_method(x, gensym("refpagename"), buffer);
}

void object_getrefpagefilename(object *x, char *buffer)
{
    symbol *name_space = gensym("box");
    object *patcher = nullptr;
    if (x && object_obex_lookup(x, gensym("#P"), &patcher) == RUV_ERR_NONE && patcher) {
        symbol *s = object_attr_getsym(patcher, gensym("classnamespace"));
        if (s && s->name[0]) name_space = s;
    }
    object_getrefpagefilename_ext(x, name_space, buffer);
}

void object_gethelpfilename(object *, char *) {}

symbol *object_gethelpfiletab(void)
{
    return gensym("");
}

// Returns 0 on each path. When there is nothing to list, count and names are not written, so a
// caller must set them beforehand.
long class_attr_getnames(ruvclass *c, long *count, symbol ***names)
{
    if (!c || (c->flags & CLASS_FLAG_NOATTRIBUTES) || !c->attributes || !count || !names) return 0;
    hashtab_getkeys(c->attributes, count, names);
    return 0;
}

long object_refpage_method_is_groupreference(object *, object *m)
{
    return method_attr_long(m, "groupreference") != 0;
}

// Nonzero means the method is to be hidden. Flag 0x200 lets methods marked "mcwrappermethod"
// through and 0x400 those marked "snapshot"; neither overrides "undocumented" or "obsolete".
long object_refpage_method_is_undocumented(object *x, object *m, long flags)
{
    if (method_attr_long(m, "undocumented") || method_attr_long(m, "obsolete")) return 1;
    if (!(flags & 0x200) && method_attr_long(m, "mcwrappermethod")) return 1;
    if (!(flags & 0x400) && method_attr_long(m, "snapshot")) return 1;
    if (!m || !object_attr_get(m, gensym("undocumentedfor"))) return 0;
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(m, gensym("undocumentedfor"), &ac, &av) != RUV_ERR_NONE || !av) return 0;
    long hidden = 0;
    // "undocumentedfor" lists help names, so it can hide a method only from an object that reports
    // its own. Symbols are unique per string, so comparing pointers is enough. Entries past the
    // 32nd are not looked at.
    if (x && zgetfn(x, gensym("helpname"))) {
        char help[256] = "";
        object_method(x, gensym("helpname"), help);
        if (help[0]) {
            symbol *name = gensym(help);
            for (long i = 0; i < ac && i < 32 && !hidden; ++i)
                hidden = atom_gettype(av + i) == atomtype_sym && atom_getsym(av + i) == name;
        }
    }
    sysmem_freeptr(av);
    return hidden;
}
