// The "defaults" objects: default values by class and attribute name, each also an
// attribute of the object; the lookup of an object's default through its own, its
// patcher's and the global defaults; change notification with update transactions;
// and the ".ruvdefaults" files of the preferences folder.
#include "ruv/defaults.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/prefs/defaults_internal.h"
#include "kernel/prefs/prefs_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

using Atoms = std::vector<atom>;

struct Entry {
    symbol *key;  // defaults_sym(classname, attrname)
    symbol *classname;
    symbol *attrname;
    Atoms value;
    bool user;  // set in this run, or read from the user's own file
};

struct Change {
    symbol *classname;
    symbol *attrname;
    Atoms value;
};

struct State {
    std::mutex lock;
    std::vector<Entry> entries;  // in the order they were first set
    long depth = 0;
    std::vector<Change> pending;
};

struct defaults_object {
    object ob;
    State *state;
};

ruvclass *g_class = nullptr;
object *g_instance = nullptr;
bool g_files_read = false;

symbol *sym(const char *s)
{
    return gensym(s);
}

State *state_of(object *x)
{
    if (object_isnogood(x) || object_classname(x) != sym("defaults")) return nullptr;
    return reinterpret_cast<defaults_object *>(x)->state;
}

Entry *find_locked(State *s, symbol *key)
{
    auto it =
        std::find_if(s->entries.begin(), s->entries.end(), [key](const Entry &e) { return e.key == key; });
    return it == s->entries.end() ? nullptr : &*it;
}

void notify_change(object *x, const Change &c)
{
    defaults_change record{c.classname, c.attrname, static_cast<long>(c.value.size()),
                           c.value.empty() ? nullptr : const_cast<atom *>(c.value.data())};
    object_notify(x, sym("defaultvaluechanged"), &record);
}

void notify_transaction(object *x, const std::vector<Change> &changes)
{
    std::vector<defaults_change> records;
    for (const Change &c : changes)
        records.push_back({c.classname, c.attrname, static_cast<long>(c.value.size()),
                           c.value.empty() ? nullptr : const_cast<atom *>(c.value.data())});
    defaults_transaction t{static_cast<long>(records.size()), records.empty() ? nullptr : records.data()};
    object_notify(x, sym("defaultupdatetransaction"), &t);
}

// Stores without telling anyone; answers the change to announce.
Change store_value(State *s, symbol *classname, symbol *attrname, const Atoms &value, bool user)
{
    symbol *key = defaults_sym(classname, attrname);
    std::lock_guard<std::mutex> hold(s->lock);
    if (value.empty()) {
        s->entries.erase(std::remove_if(s->entries.begin(), s->entries.end(),
                                        [key](const Entry &e) { return e.key == key; }),
                         s->entries.end());
    } else if (Entry *e = find_locked(s, key)) {
        e->value = value;
        e->user = e->user || user;
    } else {
        s->entries.push_back({key, classname, attrname, value, user});
    }
    return {classname, attrname, value};
}

// ---- the attribute of a default --------------------------------------------------

ruv_err default_attr_get(void *owner, void *attribute, long *ac, atom **av)
{
    symbol *classname = nullptr, *attrname = nullptr;
    if (!ac || !av ||
        defaults_sym_split(attr_getname(static_cast<object *>(attribute)), &classname, &attrname) != 0)
        return RUV_ERR_GENERIC;
    long n = 0;
    atom *value = nullptr;
    if (defaults_class_attr_get(static_cast<object *>(owner), classname, attrname, &n, &value) !=
        RUV_ERR_NONE) {
        *ac = 0;
        return RUV_ERR_NONE;
    }
    if (*ac <= 0 || !*av) {
        *av = value;
        *ac = n;
        return RUV_ERR_NONE;
    }
    n = std::min(n, *ac);
    std::copy(value, value + n, *av);
    *ac = n;
    sysmem_freeptr(value);
    return RUV_ERR_NONE;
}

ruv_err default_attr_set(void *owner, void *attribute, long ac, atom *av)
{
    symbol *classname = nullptr, *attrname = nullptr;
    if (defaults_sym_split(attr_getname(static_cast<object *>(attribute)), &classname, &attrname) != 0)
        return RUV_ERR_GENERIC;
    return defaults_setvalue(static_cast<object *>(owner), classname, attrname, ac, av);
}

void ensure_attribute(object *x, symbol *key)
{
    if (object_attr_get_own(x, key)) return;
    object *a = attribute_new(key->name, sym("atom"), 0, reinterpret_cast<method>(default_attr_get),
                              reinterpret_cast<method>(default_attr_set));
    if (a && object_addattr(x, a) != RUV_ERR_NONE) object_free(a);
}

// ---- the class -----------------------------------------------------------------

void *defaults_new(symbol *, long, atom *)
{
    auto *x = static_cast<defaults_object *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->state = new State;
    return x;
}

void defaults_free(defaults_object *x)
{
    delete x->state;
    x->state = nullptr;
}

void m_initnameddefault(object *x, symbol *classname, symbol *attrname)
{
    defaults_initnameddefault(x, classname, attrname);
}

// The prototype a patcher uses for new objects of a class: the class's own, with
// this object's values in place of its defaults.
dictionary *m_createoverriddenprototype(object *x, symbol *classname)
{
    State *s = state_of(x);
    if (!s || !classname) return nullptr;
    ruvclass *c = class_findbyname(sym("box"), classname);
    dictionary *proto = c ? dictionary_prototypefromclass(c) : nullptr;
    dictionary *d = proto ? dictionary_clone(proto) : dictionary_new();
    if (!d) return nullptr;
    std::vector<Entry> entries;
    {
        std::lock_guard<std::mutex> hold(s->lock);
        entries = s->entries;
    }
    for (const Entry &e : entries)
        if (e.classname == classname)
            dictionary_appendatoms(d, e.attrname, static_cast<long>(e.value.size()),
                                   const_cast<atom *>(e.value.data()));
    return d;
}

void ensure_class()
{
    if (g_class) return;
    g_class =
        class_new("defaults", reinterpret_cast<method>(defaults_new), reinterpret_cast<method>(defaults_free),
                  static_cast<long>(sizeof(defaults_object)), nullptr, atomtype_gimme, 0);
    if (!g_class) return;
    class_addmethod(g_class, reinterpret_cast<method>(m_initnameddefault), "initnameddefault", atomtype_sym,
                    atomtype_sym, 0);
    class_addmethod(g_class, reinterpret_cast<method>(m_createoverriddenprototype),
                    "createoverriddenprototype", atomtype_cant, 0);
    class_register(sym("nobox"), g_class);
}

object *obex_defaults(object *x)
{
    object *d = nullptr;
    if (object_isnogood(x) || !object_obex_get(x)) return nullptr;
    if (object_obex_lookup(x, sym("defaults"), &d) != RUV_ERR_NONE) return nullptr;
    return state_of(d) ? d : nullptr;
}

bool same_atom(const atom &a, const atom &b)
{
    if (a.type != b.type) {
        // 1 and 1.0 are the same default.
        bool na = a.type == atomtype_long || a.type == atomtype_float;
        bool nb = b.type == atomtype_long || b.type == atomtype_float;
        return na && nb && atom_getfloat(&a) == atom_getfloat(&b);
    }
    switch (a.type) {
        case atomtype_long:
            return a.value.v_long == b.value.v_long;
        case atomtype_float:
            return a.value.v_float == b.value.v_float;
        case atomtype_sym:
            return a.value.v_sym == b.value.v_sym;
        case atomtype_obj:
            return a.value.v_obj == b.value.v_obj;
        default:
            return true;
    }
}

Atoms to_atoms(long ac, const atom *av)
{
    return (ac > 0 && av) ? Atoms(av, av + ac) : Atoms{};
}

// ---- files -----------------------------------------------------------------------

// False when the file is there but could be neither read nor kept aside.
bool read_file(const char *name, short path, State *s, bool user)
{
    dictionary *d = nullptr;
    ruv_prefs::ReadResult r = ruv_prefs::read_json(name, path, &d, "defaults");
    if (r != ruv_prefs::ReadResult::ok) return r != ruv_prefs::ReadResult::stuck;
    long nclasses = 0;
    symbol **classes = nullptr;
    if (dictionary_getkeys_ordered(d, &nclasses, &classes) == RUV_ERR_NONE && classes) {
        for (long i = 0; i < nclasses; ++i) {
            object *sub = nullptr;
            if (dictionary_getdictionary(d, classes[i], &sub) != RUV_ERR_NONE || !sub) continue;
            auto *attrs = reinterpret_cast<dictionary *>(sub);
            long nattrs = 0;
            symbol **names = nullptr;
            if (dictionary_getkeys_ordered(attrs, &nattrs, &names) != RUV_ERR_NONE || !names) continue;
            for (long j = 0; j < nattrs; ++j) {
                long ac = 0;
                atom *av = nullptr;
                if (dictionary_getatoms(attrs, names[j], &ac, &av) == RUV_ERR_NONE && ac > 0)
                    store_value(s, classes[i], names[j], to_atoms(ac, av), user);
            }
            dictionary_freekeys(attrs, nattrs, names);
        }
        dictionary_freekeys(d, nclasses, classes);
    }
    object_free(d);
    return true;
}

}  // namespace

object *defaults_getinstance(void)
{
    if (g_instance) return g_instance;
    ensure_class();
    if (!g_class) return nullptr;
    atom arg{};
    atom_setsym(&arg, sym("defaults"));
    auto *made = static_cast<object *>(object_new_typed(sym("nobox"), sym("defaults"), 1, &arg));
    // Registering may hand back an instance registered earlier (made is then freed).
    if (made)
        g_instance = static_cast<object *>(object_register(sym("nobox"), sym("defaults_instance"), made));
    return g_instance;
}

ruv_err defaults_setvalue(object *defaults, symbol *classname, symbol *attrname, long count, atom *atoms)
{
    State *s = state_of(defaults);
    if (!s || !classname || !attrname || count < 0 || (count > 0 && !atoms)) return RUV_ERR_GENERIC;
    Change c = store_value(s, classname, attrname, to_atoms(count, atoms), true);
    if (count > 0) ensure_attribute(defaults, defaults_sym(classname, attrname));
    bool inTransaction = false;
    {
        std::lock_guard<std::mutex> hold(s->lock);
        if (s->depth > 0) {
            inTransaction = true;
            auto it = std::find_if(s->pending.begin(), s->pending.end(), [&](const Change &p) {
                return p.classname == classname && p.attrname == attrname;
            });
            if (it != s->pending.end()) s->pending.erase(it);
            s->pending.push_back(c);
        }
    }
    if (!inTransaction) notify_change(defaults, c);
    return RUV_ERR_NONE;
}

ruv_err defaults_class_attr_get(object *defaults, symbol *classname, symbol *attrname, long *count,
                                atom **atoms)
{
    State *s = state_of(defaults);
    if (!s || !count || !atoms) return RUV_ERR_GENERIC;
    *count = 0;
    *atoms = nullptr;
    Atoms value;
    {
        std::lock_guard<std::mutex> hold(s->lock);
        Entry *e = find_locked(s, defaults_sym(classname, attrname));
        if (!e) return RUV_ERR_GENERIC;
        value = e->value;
    }
    auto *out = static_cast<atom *>(sysmem_newptr(static_cast<long>(value.size() * sizeof(atom))));
    if (!out) return RUV_ERR_OUT_OF_MEMORY;
    std::copy(value.begin(), value.end(), out);
    *count = static_cast<long>(value.size());
    *atoms = out;
    return RUV_ERR_NONE;
}

ruv_err defaults_initnameddefault(object *defaults, symbol *classname, symbol *attrname)
{
    State *s = state_of(defaults);
    if (!s || !classname || !attrname) return RUV_ERR_GENERIC;
    symbol *key = defaults_sym(classname, attrname);
    ensure_attribute(defaults, key);
    {
        std::lock_guard<std::mutex> hold(s->lock);
        if (find_locked(s, key)) return RUV_ERR_NONE;
    }
    ruvclass *c = ruv_prefs::defaults_registered_class(classname, attrname);
    if (!c) c = class_findbyname(sym("box"), classname);
    if (!c) return RUV_ERR_NONE;
    long ac = 0;
    atom *av = nullptr;
    if (class_attr_attr_getvalueof(c, attrname, sym("defaultname"), &ac, &av) == RUV_ERR_NONE && ac > 0)
        store_value(s, classname, attrname, to_atoms(ac, av), false);
    if (av) sysmem_freeptr(av);
    return RUV_ERR_NONE;
}

void defaults_update_transaction_begin(object *defaults)
{
    State *s = state_of(defaults);
    if (!s) return;
    std::lock_guard<std::mutex> hold(s->lock);
    s->depth++;
}

void defaults_update_transaction_end(object *defaults)
{
    State *s = state_of(defaults);
    if (!s) return;
    std::vector<Change> changes;
    {
        std::lock_guard<std::mutex> hold(s->lock);
        if (s->depth == 0) return;
        if (--s->depth > 0) return;
        changes.swap(s->pending);
    }
    if (!changes.empty()) notify_transaction(defaults, changes);
}

ruv_err defaults_attr_getvalueof(object *x, symbol *name, long *count, atom **atoms, char *owned)
{
    if (owned) *owned = 0;
    if (object_isnogood(x) || !name || !count || !atoms) return RUV_ERR_GENERIC;
    symbol *classname = object_classname(x);
    object *patcher = nullptr;
    object_obex_lookup(x, sym("#P"), &patcher);
    object *order[] = {obex_defaults(x), obex_defaults(patcher), defaults_getinstance()};
    for (object *d : order) {
        if (!d) continue;
        if (defaults_class_attr_get(d, classname, name, count, atoms) == RUV_ERR_NONE) {
            if (owned) *owned = 1;
            return RUV_ERR_NONE;
        }
    }
    return RUV_ERR_GENERIC;
}

long defaults_comparevalue(object *x, symbol *name)
{
    long dc = 0;
    atom *dv = nullptr;
    char owned = 0;
    if (defaults_attr_getvalueof(x, name, &dc, &dv, &owned) != RUV_ERR_NONE) return 0;
    long vc = 0;
    atom *vv = nullptr;
    long same = 0;
    if (object_attr_getvalueof(x, name, &vc, &vv) == RUV_ERR_NONE && vc == dc) {
        same = 1;
        for (long i = 0; i < vc && same; ++i) same = same_atom(vv[i], dv[i]) ? 1 : 0;
    }
    if (vv) sysmem_freeptr(vv);
    if (owned && dv) sysmem_freeptr(dv);
    return same;
}

long defaults_comparecolor(object *x, symbol *name, const double *rgba)
{
    if (!rgba) return 0;
    long dc = 0;
    atom *dv = nullptr;
    char owned = 0;
    if (defaults_attr_getvalueof(x, name, &dc, &dv, &owned) != RUV_ERR_NONE) return 0;
    long same = dc == 4 ? 1 : 0;
    for (long i = 0; i < dc && same; ++i) {
        bool number = dv[i].type == atomtype_long || dv[i].type == atomtype_float;
        same = number && atom_getfloat(&dv[i]) == rgba[i] ? 1 : 0;
    }
    if (owned && dv) sysmem_freeptr(dv);
    return same;
}

ruv_err defaults_setdefaultvalue(object *x, const defaults_change *change)
{
    if (object_isnogood(x) || !change || object_classname(x) != change->classname ||
        !defaults_isregistered(change->classname, change->attrname))
        return RUV_ERR_GENERIC;
    if (change->count > 0) return object_attr_setvalueof(x, change->attrname, change->count, change->atoms);
    // The default was taken away: back to the class's own.
    long ac = 0;
    atom *av = nullptr;
    ruv_err err = RUV_ERR_GENERIC;
    if (class_attr_attr_getvalueof(object_class(x), change->attrname, sym("defaultname"), &ac, &av) ==
            RUV_ERR_NONE &&
        ac > 0)
        err = object_attr_setvalueof(x, change->attrname, ac, av);
    if (av) sysmem_freeptr(av);
    return err;
}

long defaults_update_transaction_object_apply(const defaults_transaction *t, object *x)
{
    if (!t) return 0;
    long applied = 0;
    for (long i = 0; i < t->count; ++i)
        if (defaults_setdefaultvalue(x, &t->changes[i]) == RUV_ERR_NONE) applied++;
    return applied;
}

void defaults_init(void)
{
    object *global = defaults_getinstance();
    State *s = state_of(global);
    if (!s) return;
    g_files_read = true;
    short path = 0;
    if (ruv_prefs::folder("", false, &path) != 0) return;
    std::vector<std::string> files;
    void *folder = path_openfolder(path);
    if (!folder) return;
    long type = 0;
    char name[MAX_FILENAME_CHARS];
    static const std::string suffix = ".ruvdefaults";
    while (path_foldernextfile(folder, &type, name, 0)) {
        std::string n = name;
        if (n.size() > suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
            files.push_back(n);
    }
    path_closefolder(folder);
    std::sort(files.begin(), files.end());
    // The user's own file last: what the user chose wins over installed defaults.
    auto user = std::find(files.begin(), files.end(), DEFAULTS_USERFILE);
    if (user != files.end()) std::rotate(user, user + 1, files.end());
    for (const std::string &f : files)
        if (!read_file(f.c_str(), path, s, f == DEFAULTS_USERFILE) && f == DEFAULTS_USERFILE)
            g_files_read = false;
}

void defaults_shutdown(void)
{
    State *s = state_of(g_instance);
    if (s && g_files_read) {
        std::vector<Entry> entries;
        {
            std::lock_guard<std::mutex> hold(s->lock);
            entries = s->entries;
        }
        dictionary *d = dictionary_new();
        bool any = false;
        for (const Entry &e : entries) {
            if (!e.user || !d) continue;
            object *sub = nullptr;
            if (dictionary_getdictionary(d, e.classname, &sub) != RUV_ERR_NONE || !sub) {
                sub = reinterpret_cast<object *>(dictionary_new());
                if (!sub) continue;
                dictionary_appenddictionary(d, e.classname, sub);
            }
            dictionary_appendatoms(reinterpret_cast<dictionary *>(sub), e.attrname,
                                   static_cast<long>(e.value.size()), const_cast<atom *>(e.value.data()));
            any = true;
        }
        short path = 0;
        if (d && any && ruv_prefs::folder("", true, &path) == 0) dictionary_write(d, DEFAULTS_USERFILE, path);
        if (d) object_free(d);
    }
    g_files_read = false;
    // Unregistering frees it once the registration was the last owner.
    if (g_instance && object_unregister(g_instance) == RUV_ERR_NONE && !object_isnogood(g_instance))
        object_free(g_instance);
    g_instance = nullptr;
}
