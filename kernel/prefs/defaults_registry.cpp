// The table of class attributes registered as object defaults: filled by class
// registration (from any thread, before or after the "defaults" objects exist) and
// read by the defaults objects when they look a default up or apply a change.
#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/prefs/defaults_internal.h"
#include "ruv/class.h"
#include "ruv/defaults.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

struct Registration {
    ruvclass *cls;
    symbol *classname;
    symbol *attrname;
    object *attribute;  // may be null (registered by name)
    long order;         // registration order, kept when a record is replaced
};

struct Registry {
    std::mutex lock;
    std::unordered_map<symbol *, Registration> byKey;  // keyed by defaults_sym
    long nextOrder = 0;
};

Registry &registry()
{
    static Registry *r = new Registry;  // lives to the end of the process: classes may register late
    return *r;
}

// Attributes answer their name to "getname"; an attribute that does not is looked
// for in the class's own attribute table.
symbol *attribute_name(ruvclass *c, object *attribute)
{
    if (!object_isnogood(attribute) && object_getmethod(attribute, gensym("getname"))) {
        auto *name = static_cast<symbol *>(object_method(attribute, gensym("getname")));
        if (name) return name;
    }
    if (!c->attributes) return nullptr;
    long count = 0;
    symbol **keys = nullptr;
    if (hashtab_getkeys(c->attributes, &count, &keys) != RUV_ERR_NONE || !keys) return nullptr;
    symbol *found = nullptr;
    for (long i = 0; i < count && !found; ++i) {
        void *value = nullptr;
        if (hashtab_lookup(c->attributes, keys[i], &value) == RUV_ERR_NONE && value == attribute)
            found = keys[i];
    }
    sysmem_freeptr(keys);
    return found;
}

}  // namespace

symbol *defaults_sym(symbol *classname, symbol *attrname)
{
    if (!classname || !attrname) return nullptr;
    std::string text = classname->name;
    text += "::";
    text += attrname->name;
    return gensym(text.c_str());
}

ruv_err defaults_register_name(ruvclass *c, symbol *attrname, object *attribute)
{
    if (!c || !c->name || !attrname || attrname == ps_) return RUV_ERR_GENERIC;
    symbol *key = defaults_sym(c->name, attrname);
    Registry &r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    auto it = r.byKey.find(key);
    if (it != r.byKey.end()) {
        it->second.cls = c;
        it->second.attribute = attribute;
        return RUV_ERR_NONE;
    }
    r.byKey.emplace(key, Registration{c, c->name, attrname, attribute, r.nextOrder++});
    return RUV_ERR_NONE;
}

ruv_err defaults_register(ruvclass *c, object *attribute)
{
    if (!c || !attribute) return RUV_ERR_GENERIC;
    symbol *name = attribute_name(c, attribute);
    if (!name) return RUV_ERR_GENERIC;
    return defaults_register_name(c, name, attribute);
}

long defaults_isregistered(symbol *classname, symbol *attrname)
{
    symbol *key = defaults_sym(classname, attrname);
    if (!key) return 0;
    Registry &r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    return r.byKey.count(key) ? 1 : 0;
}

object *defaults_registered_attribute(symbol *classname, symbol *attrname)
{
    symbol *key = defaults_sym(classname, attrname);
    if (!key) return nullptr;
    Registry &r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    auto it = r.byKey.find(key);
    return it == r.byKey.end() ? nullptr : it->second.attribute;
}

ruvclass *ruv_prefs::defaults_registered_class(symbol *classname, symbol *attrname)
{
    symbol *key = defaults_sym(classname, attrname);
    if (!key) return nullptr;
    Registry &r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    auto it = r.byKey.find(key);
    return it == r.byKey.end() ? nullptr : it->second.cls;
}

ruv_err defaults_sym_split(symbol *defaultsym, symbol **classname, symbol **attrname)
{
    if (!defaultsym) return RUV_ERR_GENERIC;
    std::string text = defaultsym->name;
    size_t at = text.find("::");
    if (at == std::string::npos || at == 0 || at + 2 >= text.size()) return RUV_ERR_GENERIC;
    if (classname) *classname = gensym(text.substr(0, at).c_str());
    if (attrname) *attrname = gensym(text.substr(at + 2).c_str());
    return RUV_ERR_NONE;
}

long defaults_registered_count(void)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    return static_cast<long>(r.byKey.size());
}

ruv_err defaults_registered_names(symbol *classname, long *count, symbol ***names)
{
    if (!count || !names) return RUV_ERR_GENERIC;
    *count = 0;
    *names = nullptr;
    std::vector<const Registration *> found;
    Registry &r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    for (const auto &entry : r.byKey)
        if (entry.second.classname == classname) found.push_back(&entry.second);
    if (found.empty()) return RUV_ERR_NONE;
    std::sort(found.begin(), found.end(),
              [](const Registration *a, const Registration *b) { return a->order < b->order; });
    auto *out = static_cast<symbol **>(sysmem_newptr(static_cast<long>(found.size() * sizeof(symbol *))));
    if (!out) return RUV_ERR_OUT_OF_MEMORY;
    for (size_t i = 0; i < found.size(); ++i) out[i] = found[i]->attrname;
    *count = static_cast<long>(found.size());
    *names = out;
    return RUV_ERR_NONE;
}
