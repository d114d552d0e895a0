// The "coll" class ("box"): a named collection of entries, each an integer or symbol
// key with a list of atoms, kept in insertion order and shared by every instance of
// the same name. Only what the dict object exchanges with it: "store", the entry
// walk ("entrycount", "getentry"), "getname", "clear", and the binding of the name's
// symbol to an instance.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"

namespace {

struct Entry {
    atom key;
    std::vector<atom> values;
};

// Entries shared by the instances of one name.
struct Store {
    std::vector<Entry> entries;
    long users = 0;
};

struct t_coll {
    object ob;
    symbol *name;
    Store *store;
};

ruvclass *g_class = nullptr;
// Instances are made and used on the main thread; the lock keeps the name table sound
// should a script host touch one from elsewhere.
std::mutex g_mutex;
std::map<symbol *, std::unique_ptr<Store>> *g_stores = nullptr;
std::map<symbol *, std::vector<t_coll *>> *g_instances = nullptr;

bool same_key(const atom &a, const atom &b)
{
    if (a.type != b.type) return false;
    return a.type == atomtype_long ? a.value.v_long == b.value.v_long : a.value.v_sym == b.value.v_sym;
}

void *coll_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<t_coll *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->name = argc > 0 && atom_gettype(&argv[0]) == atomtype_sym ? atom_getsym(&argv[0]) : symbol_unique();
    std::lock_guard<std::mutex> lock(g_mutex);
    auto &slot = (*g_stores)[x->name];
    if (!slot) slot = std::make_unique<Store>();
    x->store = slot.get();
    x->store->users++;
    (*g_instances)[x->name].push_back(x);
    if (!x->name->thing) x->name->thing = x;
    return x;
}

void coll_free(t_coll *x)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto &list = (*g_instances)[x->name];
    std::erase(list, x);
    if (x->name->thing == x) x->name->thing = list.empty() ? nullptr : list.front();
    if (list.empty()) g_instances->erase(x->name);
    if (--x->store->users == 0) g_stores->erase(x->name);
    x->store = nullptr;
}

void coll_store(t_coll *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || (atom_gettype(&argv[0]) != atomtype_long && atom_gettype(&argv[0]) != atomtype_sym)) {
        object_error(&x->ob, "store: needs an integer or symbol key");
        return;
    }
    Entry e{argv[0], std::vector<atom>(argv + 1, argv + argc)};
    std::lock_guard<std::mutex> lock(g_mutex);
    for (Entry &old : x->store->entries)
        if (same_key(old.key, e.key)) {
            old.values = std::move(e.values);
            return;
        }
    x->store->entries.push_back(std::move(e));
}

void coll_clear(t_coll *x)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    x->store->entries.clear();
}

symbol *coll_getname(t_coll *x)
{
    return x->name;
}

void *coll_entrycount(t_coll *x)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return reinterpret_cast<void *>(static_cast<intptr_t>(x->store->entries.size()));
}

void *coll_getentry(t_coll *x, long index, atom *key, long *count, atom **values)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto &entries = x->store->entries;
    if (index < 0 || index >= static_cast<long>(entries.size()) || !key || !count || !values)
        return reinterpret_cast<void *>(static_cast<intptr_t>(-1));
    Entry &e = entries[static_cast<size_t>(index)];
    *key = e.key;
    *count = static_cast<long>(e.values.size());
    *values = e.values.empty() ? nullptr : e.values.data();
    return nullptr;
}

void make_class()
{
    g_stores = new std::map<symbol *, std::unique_ptr<Store>>;
    g_instances = new std::map<symbol *, std::vector<t_coll *>>;
    ruvclass *c = class_new("coll", reinterpret_cast<method>(coll_new), reinterpret_cast<method>(coll_free),
                            sizeof(t_coll), nullptr, atomtype_gimme, 0);
    if (!c) return;
    class_addmethod(c, reinterpret_cast<method>(coll_store), "store", atomtype_gimme, 0);
    class_addmethod(c, reinterpret_cast<method>(coll_clear), "clear", 0);
    class_addmethod(c, reinterpret_cast<method>(coll_getname), "getname", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(coll_entrycount), "entrycount", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(coll_getentry), "getentry", atomtype_cant, 0);
    class_register(gensym("box"), c);
    g_class = c;
}

}  // namespace

// Registered when the kernel first asks for a collection by name.
extern "C" RUV_API void coll_initclass(void)
{
    static std::once_flag once;
    std::call_once(once, make_class);
}
