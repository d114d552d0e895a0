// The preference store: definitions with their getters and setters, the values kept
// for them (also for names nobody has defined yet), the clients told when the store
// is loaded and saved, and the file "ruvpreferences.ruvpref" it is read from at
// start-up and written to.
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/prefs/preferences_internal.h"
#include "kernel/prefs/prefs_internal.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"

namespace {

using Atoms = std::vector<atom>;
using ruv_prefs::Preference;

// A getter returns its atoms in a block that current_value releases with sysmem_freeptr, so it
// must allocate the block afresh on each call and not hand out its own storage.
typedef ruv_err (*getter_fn)(object *store, object *attribute, long *ac, atom **av);
typedef ruv_err (*setter_fn)(object *store, object *attribute, long ac, atom *av);
typedef void (*option_changed_fn)(object *store, object *attribute);

// A value waiting for its name to be defined. fromFile tells a value read by preferences_load from
// one set in this run, which define treats differently for preferences that are not saved.
struct Kept {
    symbol *name;
    Atoms value;
    bool fromFile;
};

struct Store {
    // Guards the records' values and the tables; never held while a getter, a
    // setter or a client runs.
    std::shared_mutex lock;
    // Owns the records, in the order they were defined. Each sits behind its own pointer, so the
    // addresses in byName stay good while the vector grows, and they can be used after the lock is
    // released until preferences_shutdown clears the list.
    std::vector<std::unique_ptr<Preference>> order;
    std::unordered_map<symbol *, Preference *> byName;
    std::vector<Kept> kept;  // values of names not defined yet, in the order they came
    std::vector<preferences_client_fn> clients;
    std::vector<ruvclass *> classes;
    object *storeObject = nullptr;
    bool fileRead = false;  // the load step ran in this run: saving may replace the file
    bool loaded = false;    // the clients were told PREFERENCES_LOADED
};

Store &store()
{
    static Store *s = new Store;  // outlives every client; reset by preferences_shutdown
    return *s;
}

ruvclass *g_class = nullptr;

void *store_new()
{
    return object_alloc(g_class);
}

void ensure_class()
{
    // Also allows a retry: if class_new gave null, the next call tries again.
    if (g_class) return;
    g_class = class_new("preferences", reinterpret_cast<method>(store_new), nullptr,
                        static_cast<long>(sizeof(object)), nullptr, 0);
    if (g_class) class_register(gensym("nobox"), g_class);
}

// Symbols are unique per text, so comparing pointers is enough here and in the type tests below.
bool known_type(symbol *type)
{
    static const char *const names[] = {"char",    "long",   "int32", "atom_long", "float32",
                                        "float64", "symbol", "atom",  "object"};
    for (const char *n : names)
        if (type == gensym(n)) return true;
    return false;
}

bool is_integer_type(symbol *type)
{
    return type == gensym("char") || type == gensym("long") || type == gensym("int32") ||
           type == gensym("atom_long");
}

bool is_float_type(symbol *type)
{
    return type == gensym("float32") || type == gensym("float64");
}

bool is_number(const atom &a)
{
    return a.type == atomtype_long || a.type == atomtype_float;
}

// The value brought to the preference's type; false when it cannot be.
bool conform(symbol *type, const Atoms &in, Atoms &out)
{
    out.clear();
    for (const atom &a : in) {
        atom b{};
        if (is_integer_type(type)) {
            if (!is_number(a)) return false;
            atom_setlong(&b, atom_getlong(&a));
        } else if (is_float_type(type)) {
            if (!is_number(a)) return false;
            atom_setfloat(&b, atom_getfloat(&a));
        } else if (type == gensym("symbol")) {
            if (a.type != atomtype_sym) return false;
            b = a;
        } else if (type == gensym("object")) {
            if (a.type != atomtype_obj) return false;
            b = a;
        } else {
            if (a.type != atomtype_long && a.type != atomtype_float && a.type != atomtype_sym &&
                a.type != atomtype_obj)
                return false;
            b = a;
        }
        out.push_back(b);
    }
    return true;
}

Preference *find_locked(Store &s, symbol *name)
{
    auto it = s.byName.find(name);
    return it == s.byName.end() ? nullptr : it->second;
}

Atoms from_block(long ac, const atom *av)
{
    if (ac <= 0 || !av) return {};
    return Atoms(av, av + ac);
}

// The value as its getter (main thread) or the store gives it.
bool current_value(Preference *p, Atoms &out)
{
    out.clear();
    Store &s = store();
    // The option's byte is the real value, so a change its owner makes directly shows here without
    // a call to the store.
    if (p->optionStorage) {
        atom a{};
        atom_setlong(&a, *p->optionStorage);
        out.push_back(a);
        return true;
    }
    // Getters run on the main thread only; other threads get the value last stored. The stored
    // value also serves when the getter fails or returns nothing.
    if (p->getter && ruv_prefs::on_main_thread()) {
        long ac = 0;
        atom *av = nullptr;
        ruv_err err = reinterpret_cast<getter_fn>(p->getter)(s.storeObject, p->attribute, &ac, &av);
        if (err == RUV_ERR_NONE && ac > 0 && av) out.assign(av, av + ac);
        // The block is released even when the getter reported an error, after its atoms have been
        // copied.
        if (av) sysmem_freeptr(av);
        if (err == RUV_ERR_NONE && !out.empty()) return true;
    }
    std::shared_lock hold(s.lock);
    if (!p->hasValue) return false;
    out = p->value;
    return true;
}

// Hands a value to the preference: the option byte or the setter, then the store.
ruv_err apply_value(Preference *p, const Atoms &given)
{
    Store &s = store();
    Atoms value;
    // Checked before anything is changed, so a value of the wrong type leaves the byte, the setter
    // and the store alone.
    if (!conform(p->type, given, value)) {
        error("preferences: %s: value does not fit type %s", p->name->name, p->type->name);
        return RUV_ERR_GENERIC;
    }
    if (p->optionStorage) {
        if (value.empty()) return RUV_ERR_GENERIC;
        *p->optionStorage = atom_getlong(&value[0]) != 0 ? 1 : 0;
        // Stores what the byte now holds, not what was given: 5 sets the byte to 1, and 1 is
        // stored.
        atom_setlong(&value[0], *p->optionStorage);
    }
    if (p->setter) {
        ruv_err err = reinterpret_cast<setter_fn>(p->setter)(s.storeObject, p->attribute,
                                                             static_cast<long>(value.size()),
                                                             value.empty() ? nullptr : value.data());
        // A setter that refuses keeps the old stored value in force.
        if (err != RUV_ERR_NONE) return err;
    }
    {
        std::unique_lock hold(s.lock);
        p->value = value;
        p->hasValue = true;
    }
    // Called last and without the lock, so the callback can read the new value, or set another
    // preference, through the public functions.
    if (p->optionStorage && p->optionChanged)
        reinterpret_cast<option_changed_fn>(p->optionChanged)(s.storeObject, p->attribute);
    return RUV_ERR_NONE;
}

// The value of a defined preference, or the one kept for a name not defined yet.
bool value_of(symbol *name, Atoms &out)
{
    Store &s = store();
    Preference *p = nullptr;
    {
        std::shared_lock hold(s.lock);
        p = find_locked(s, name);
        if (!p) {
            auto it =
                std::find_if(s.kept.begin(), s.kept.end(), [name](const Kept &k) { return k.name == name; });
            if (it == s.kept.end()) return false;
            out = it->value;
            return true;
        }
    }
    // Runs after the shared lock is released, because it may call a getter and takes the lock
    // itself for the stored value.
    return current_value(p, out);
}

// Runs once a set from another thread reaches the main thread, where preferences_setatoms takes
// its direct path.
void deferred_set(object *, symbol *name, long ac, atom *av)
{
    preferences_setatoms(name, ac, av);
}

// Fields of a new or refreshed definition.
struct Definition {
    // Set only by preferences_class_define; the other ways in leave it null.
    ruvclass *cls;
    const char *name, *type, *label, *style, *category;
    long attrflags;
    method getter, setter;
    long prefflags;
    char *optionStorage;
    method optionChanged;
};

symbol *sym_or_empty(const char *text)
{
    return text ? gensym(text) : ps_;
}

// Adds a preference or refreshes the one with the same name. The record is filled in under the
// lock, then the attribute is attached and the starting value applied without it, since both a
// setter and an option callback may run. Refreshing keeps the record's address, its place in the
// order and its value.
ruv_err define(const Definition &d)
{
    if (!d.name || !d.name[0]) {
        error("preferences: a preference needs a name");
        return RUV_ERR_GENERIC;
    }
    symbol *type = (d.type && d.type[0]) ? gensym(d.type) : gensym("atom");
    if (!known_type(type)) {
        error("preferences: %s: unknown type %s", d.name, type->name);
        return RUV_ERR_GENERIC;
    }
    if (!ruv_prefs::on_main_thread()) {
        error("preferences: %s: preferences are defined on the main thread", d.name);
        return RUV_ERR_GENERIC;
    }
    Store &s = store();
    // Makes sure the store object exists before the attribute is attached and before a getter or
    // setter is handed it.
    preferences_object();
    symbol *name = gensym(d.name);
    Preference *p = nullptr;
    bool fresh = false;
    Atoms initial;
    bool hasInitial = false;
    std::vector<ruvclass *> classes;
    {
        std::unique_lock hold(s.lock);
        p = find_locked(s, name);
        if (!p) {
            auto made = std::make_unique<Preference>();
            p = made.get();
            p->name = name;
            s.order.push_back(std::move(made));
            s.byName[name] = p;
            fresh = true;
        }
        p->type = type;
        p->label = d.label ? gensym_tr(d.label) : ps_;
        p->style = sym_or_empty(d.style);
        p->category = d.category ? gensym_tr(d.category) : ps_;
        p->attrflags = d.attrflags;
        p->getter = d.getter;
        p->setter = d.setter;
        p->prefflags = d.prefflags;
        p->optionStorage = d.optionStorage;
        p->optionChanged = d.optionChanged;
        if (fresh) {
            auto it =
                std::find_if(s.kept.begin(), s.kept.end(), [name](const Kept &k) { return k.name == name; });
            if (it != s.kept.end()) {
                // A value the file holds for a preference that is no longer saved is
                // left behind; one set in this run is taken.
                if (!(it->fromFile && (d.prefflags & PREFERENCE_FLAG_NOSAVE))) {
                    initial = it->value;
                    hasInitial = true;
                }
                // Erased whether it was used or not: from here on the record alone answers for
                // this name.
                s.kept.erase(it);
            }
        }
        classes = s.classes;
    }
    // The class is added to the local copy only, so it gets this one attribute and not those of
    // later preferences, as a class given to preferences_ruvclass does.
    if (d.cls && std::find(classes.begin(), classes.end(), d.cls) == classes.end()) classes.push_back(d.cls);
    ruv_prefs::attach_attribute(p, s.storeObject, classes);

    if (!fresh) {
        // Reads through the new getter or byte and applies the result again below, which brings
        // the value to a type that may have changed and passes it to the new setter.
        hasInitial = current_value(p, initial);
    } else if (!hasInitial && d.optionStorage) {
        // The caller's byte holds the starting value.
        std::unique_lock hold(s.lock);
        atom a{};
        atom_setlong(&a, *d.optionStorage);
        p->value.assign(1, a);
        p->hasValue = true;
    }
    // A starting value goes the same way as any later set, so the setter hears of it as well.
    if (hasInitial) apply_value(p, initial);
    return RUV_ERR_NONE;
}

void tell_clients(long event)
{
    Store &s = store();
    std::vector<preferences_client_fn> clients;
    {
        std::shared_lock hold(s.lock);
        // Working on a copy lets a client add or remove clients while it is being told; such a
        // change counts from the next event.
        clients = s.clients;
    }
    short path = 0;
    ruv_prefs::folder("", false, &path);
    for (preferences_client_fn fn : clients) fn(event, path);
}

// Objects cannot be written and are left out. A list of 1 and an object is saved as the single
// atom 1, an object alone is not saved at all, and an empty value is still written as an empty
// list.
void append_value(dictionary *d, symbol *key, const Atoms &value)
{
    Atoms saved;
    for (const atom &a : value)
        if (a.type == atomtype_long || a.type == atomtype_float || a.type == atomtype_sym) saved.push_back(a);
    if (saved.empty() && !value.empty()) return;  // nothing of it can be written
    if (saved.size() == 1)
        dictionary_appendatom(d, key, &saved[0]);
    else
        dictionary_appendatoms(d, key, static_cast<long>(saved.size()), saved.data());
}

}  // namespace

namespace ruv_prefs {

Preference *preference_find(symbol *name)
{
    Store &s = store();
    std::shared_lock hold(s.lock);
    return find_locked(s, name);
}

// Works in two modes. With *ac at 0 or less, or a null *av, it allocates a block for the caller;
// otherwise it fills the caller's block and cuts the value to fit. Three atoms read into room for
// two give the first two and *ac 2. A preference without a value succeeds with *ac 0.
ruv_err preference_read(Preference *p, long *ac, atom **av)
{
    Atoms value;
    if (!current_value(p, value)) {
        *ac = 0;
        return RUV_ERR_NONE;
    }
    long n = static_cast<long>(value.size());
    if (*ac <= 0 || !*av) {
        *av = n ? static_cast<atom *>(sysmem_newptr(n * static_cast<long>(sizeof(atom)))) : nullptr;
        if (n && !*av) return RUV_ERR_OUT_OF_MEMORY;
    } else {
        n = std::min(n, *ac);
    }
    std::copy(value.begin(), value.begin() + n, *av);
    *ac = n;
    return RUV_ERR_NONE;
}

ruv_err preference_write(Preference *p, long ac, atom *av)
{
    // Goes by name through the public function, so a write from another thread is deferred like
    // any other set.
    return preferences_setatoms(p->name, ac, av);
}

}  // namespace ruv_prefs

// Created on first use; null when the class could not be made.
object *preferences_object(void)
{
    Store &s = store();
    if (s.storeObject) return s.storeObject;
    ensure_class();
    if (!g_class) return nullptr;
    s.storeObject = static_cast<object *>(object_alloc(g_class));
    return s.storeObject;
}

ruvclass *preferences_class(void)
{
    ensure_class();
    return g_class;
}

void preferences_ruvclass(ruvclass *c)
{
    if (!c) return;
    Store &s = store();
    std::vector<Preference *> all;
    {
        std::unique_lock hold(s.lock);
        // A class given twice is ignored, so its attributes are not attached a second time.
        if (std::find(s.classes.begin(), s.classes.end(), c) != s.classes.end()) return;
        s.classes.push_back(c);
        for (auto &p : s.order) all.push_back(p.get());
    }
    // Covers the preferences that exist already; define attaches later ones, because the class is
    // now in s.classes.
    for (Preference *p : all) ruv_prefs::attach_attribute(p, s.storeObject, {c});
}

ruv_err preferences_define(const char *name, const char *type, const char *label, const char *style,
                           const char *category, long attrflags, method getter, method setter, long prefflags)
{
    return define({nullptr, name, type, label, style, category, attrflags, getter, setter, prefflags, nullptr,
                   nullptr});
}

ruv_err preferences_class_define(ruvclass *c, const char *name, const char *type, const char *label,
                                 const char *style, const char *category, long attrflags, method getter,
                                 method setter, long prefflags)
{
    return define(
        {c, name, type, label, style, category, attrflags, getter, setter, prefflags, nullptr, nullptr});
}

// An on/off preference kept in the caller's own byte. The store keeps the pointer and reads and
// writes through it, so the byte must stay valid until preferences_shutdown or until the name is
// defined again with other storage.
ruv_err preferences_defineoption(const char *name, const char *label, const char *category, char *storage,
                                 method changed, long flags)
{
    if (!storage) {
        error("preferences: %s: an option needs its storage", name ? name : "");
        return RUV_ERR_GENERIC;
    }
    return define(
        {nullptr, name, "char", label, "onoff", category, 0, nullptr, nullptr, flags, storage, changed});
}

// Gives 0 for an unknown name, an empty value and a value that is not a number alike;
// preferences_getatomforkey tells these cases apart.
atom_long preferences_getlong(symbol *name)
{
    atom a{};
    if (preferences_getatomforkey(name, &a) != 0) return 0;
    return is_number(a) ? atom_getlong(&a) : 0;
}

double preferences_getfloat(symbol *name)
{
    atom a{};
    if (preferences_getatomforkey(name, &a) != 0) return 0.0;
    return is_number(a) ? atom_getfloat(&a) : 0.0;
}

symbol *preferences_getsym(symbol *name)
{
    atom a{};
    if (preferences_getatomforkey(name, &a) != 0 || a.type != atomtype_sym) return ps_;
    return a.value.v_sym;
}

// Gives the first atom only. An empty value counts as not found, and value may be null for a
// caller that only asks whether there is one.
long preferences_getatomforkey(symbol *name, atom *value)
{
    Atoms v;
    if (!name || !value_of(name, v) || v.empty()) return -1;
    if (value) *value = v[0];
    return 0;
}

// An unknown name is an error, while a known name with an empty value succeeds with count 0 and a
// null block. Otherwise the block comes from sysmem_newptr and is the caller's to free.
ruv_err preferences_getatoms(symbol *name, long *count, atom **atoms)
{
    if (!name || !count || !atoms) return RUV_ERR_GENERIC;
    *count = 0;
    *atoms = nullptr;
    Atoms value;
    if (!value_of(name, value)) return RUV_ERR_GENERIC;
    if (value.empty()) return RUV_ERR_NONE;
    auto *out = static_cast<atom *>(sysmem_newptr(static_cast<long>(value.size() * sizeof(atom))));
    if (!out) return RUV_ERR_OUT_OF_MEMORY;
    std::copy(value.begin(), value.end(), out);
    *count = static_cast<long>(value.size());
    *atoms = out;
    return RUV_ERR_NONE;
}

// The one way in for sets from outside: a defined name goes to apply_value, another is kept until
// somebody defines it. From another thread RUV_ERR_NONE means only that the set was queued; a
// value that does not fit is reported later, on the main thread.
ruv_err preferences_setatoms(symbol *name, long count, atom *atoms)
{
    if (!name || name == ps_) return RUV_ERR_GENERIC;
    Store &s = store();
    if (!ruv_prefs::on_main_thread()) {
        // Setters and clients run on the main thread only.
        defer_low(preferences_object(), reinterpret_cast<method>(deferred_set), name, count, atoms);
        return RUV_ERR_NONE;
    }
    Preference *p = ruv_prefs::preference_find(name);
    if (p) return apply_value(p, from_block(count, atoms));
    std::unique_lock hold(s.lock);
    auto it = std::find_if(s.kept.begin(), s.kept.end(), [name](const Kept &k) { return k.name == name; });
    if (it != s.kept.end()) {
        it->value = from_block(count, atoms);
        // The value now comes from this run, so it is applied even if the name is later defined
        // with PREFERENCE_FLAG_NOSAVE.
        it->fromFile = false;
    } else {
        s.kept.push_back({name, from_block(count, atoms), false});
    }
    return RUV_ERR_NONE;
}

ruv_err preferences_setlong(symbol *name, atom_long value)
{
    atom a{};
    atom_setlong(&a, value);
    return preferences_setatoms(name, 1, &a);
}

ruv_err preferences_setfloat(symbol *name, double value)
{
    atom a{};
    atom_setfloat(&a, value);
    return preferences_setatoms(name, 1, &a);
}

ruv_err preferences_setsym(symbol *name, symbol *value)
{
    atom a{};
    atom_setsym(&a, value ? value : ps_);
    return preferences_setatoms(name, 1, &a);
}

// Takes effect only for a defined preference that has no stored value yet, so a value from the
// file or from an earlier set wins over the default.
ruv_err preferences_setdefault(symbol *name, long count, atom *atoms)
{
    Preference *p = ruv_prefs::preference_find(name);
    if (!p) return RUV_ERR_GENERIC;
    {
        Store &s = store();
        std::shared_lock hold(s.lock);
        // The shared lock ends with this block, because apply_value needs the lock exclusively and
        // would wait for this thread forever.
        if (p->hasValue) return RUV_ERR_NONE;
    }
    return apply_value(p, from_block(count, atoms));
}

// Any of the output pointers may be null. On an unknown name none of them is written.
ruv_err preferences_getinfo(symbol *name, symbol **type, symbol **label, symbol **style, symbol **category,
                            long *prefflags)
{
    Store &s = store();
    std::shared_lock hold(s.lock);
    Preference *p = find_locked(s, name);
    if (!p) return RUV_ERR_GENERIC;
    if (type) *type = p->type;
    if (label) *label = p->label;
    if (style) *style = p->style;
    if (category) *category = p->category;
    if (prefflags) *prefflags = p->prefflags;
    return RUV_ERR_NONE;
}

// Lists names in the order of definition; a nonzero visible leaves out those with
// PREFERENCE_FLAG_HIDDEN. Names that are only kept are not listed. The block is the caller's to
// free, and an empty list gives count 0 and null.
ruv_err preferences_getnames(long visible, long *count, symbol ***names)
{
    if (!count || !names) return RUV_ERR_GENERIC;
    *count = 0;
    *names = nullptr;
    Store &s = store();
    std::shared_lock hold(s.lock);
    std::vector<symbol *> found;
    for (auto &p : s.order)
        if (!visible || !(p->prefflags & PREFERENCE_FLAG_HIDDEN)) found.push_back(p->name);
    if (found.empty()) return RUV_ERR_NONE;
    auto *out = static_cast<symbol **>(sysmem_newptr(static_cast<long>(found.size() * sizeof(symbol *))));
    if (!out) return RUV_ERR_OUT_OF_MEMORY;
    std::copy(found.begin(), found.end(), out);
    *count = static_cast<long>(found.size());
    *names = out;
    return RUV_ERR_NONE;
}

// A client that comes after loading is told PREFERENCES_LOADED at once, so it need not care about
// the order of start-up. Adding the same function again does nothing and tells it nothing.
void preferences_addclient(preferences_client_fn fn)
{
    if (!fn) return;
    Store &s = store();
    bool loaded = false;
    {
        std::unique_lock hold(s.lock);
        if (std::find(s.clients.begin(), s.clients.end(), fn) != s.clients.end()) return;
        s.clients.push_back(fn);
        loaded = s.loaded;
    }
    if (loaded) {
        short path = 0;
        ruv_prefs::folder("", false, &path);
        fn(PREFERENCES_LOADED, path);
    }
}

void preferences_removeclient(preferences_client_fn fn)
{
    Store &s = store();
    std::unique_lock hold(s.lock);
    s.clients.erase(std::remove(s.clients.begin(), s.clients.end(), fn), s.clients.end());
}

// Restricted to the main thread because the getters that supply current values run only there.
// Clients hear PREFERENCES_SAVED only after the file has been written.
ruv_err preferences_savenow(void)
{
    Store &s = store();
    if (!ruv_prefs::on_main_thread()) {
        error("preferences: the preferences are saved on the main thread");
        return RUV_ERR_GENERIC;
    }
    if (!s.fileRead) {
        // Without reading the file first, writing it would lose what it holds.
        error("preferences: not saved: the preference file was not read in this run");
        return RUV_ERR_GENERIC;
    }
    short path = 0;
    if (ruv_prefs::folder("", true, &path) != 0) {
        error("preferences: cannot make the preferences folder");
        return RUV_ERR_GENERIC;
    }
    std::vector<Preference *> saved;
    std::vector<Kept> kept;
    {
        std::shared_lock hold(s.lock);
        for (auto &p : s.order)
            if (!(p->prefflags & PREFERENCE_FLAG_NOSAVE)) saved.push_back(p.get());
        // Kept values are written back too, so settings for preferences that nobody defined in
        // this run survive the save.
        kept = s.kept;
    }
    dictionary *d = dictionary_new();
    if (!d) return RUV_ERR_OUT_OF_MEMORY;
    for (Preference *p : saved) {
        Atoms value;
        // Takes the lock itself where needed, which is why the records were collected first and
        // the lock released.
        if (current_value(p, value)) append_value(d, p->name, value);
    }
    for (const Kept &k : kept)
        if (!dictionary_hasentry(d, k.name)) append_value(d, k.name, k.value);
    long err = dictionary_write(d, PREFERENCES_FILENAME, path);
    object_free(d);
    if (err != 0) return RUV_ERR_GENERIC;
    tell_clients(PREFERENCES_SAVED);
    return RUV_ERR_NONE;
}

// Reads the whole file into a list first and then sorts each value: a defined preference takes it,
// unless it is marked as not saved, and another name keeps it for later.
void preferences_load(void)
{
    Store &s = store();
    preferences_object();
    short path = 0;
    dictionary *d = nullptr;
    ruv_prefs::ReadResult read = ruv_prefs::ReadResult::missing;
    if (ruv_prefs::folder("", false, &path) == 0)
        read = ruv_prefs::read_json(PREFERENCES_FILENAME, path, &d, "preferences");
    std::vector<std::pair<symbol *, Atoms>> values;
    if (d) {
        long count = 0;
        symbol **keys = nullptr;
        if (dictionary_getkeys_ordered(d, &count, &keys) == RUV_ERR_NONE && keys) {
            for (long i = 0; i < count; ++i) {
                long ac = 0;
                atom *av = nullptr;
                if (dictionary_getatoms(d, keys[i], &ac, &av) == RUV_ERR_NONE)
                    values.emplace_back(keys[i], from_block(ac, av));
            }
            dictionary_freekeys(d, count, keys);
        }
        object_free(d);
    }
    // Collected under the lock and applied after it, since apply_value runs setters and locks for
    // itself.
    std::vector<std::pair<Preference *, Atoms>> defined;
    {
        std::unique_lock hold(s.lock);
        // A file that could be neither read nor kept aside is never written over.
        s.fileRead = read != ruv_prefs::ReadResult::stuck;
        for (auto &v : values) {
            if (Preference *p = find_locked(s, v.first)) {
                if (!(p->prefflags & PREFERENCE_FLAG_NOSAVE)) defined.emplace_back(p, v.second);
                continue;
            }
            auto it =
                std::find_if(s.kept.begin(), s.kept.end(), [&](const Kept &k) { return k.name == v.first; });
            // A value already kept was set in this run and is newer than the file's, so it stays.
            if (it == s.kept.end()) s.kept.push_back({v.first, v.second, true});
        }
    }
    // Preferences defined before the file was read take its values now.
    for (auto &dv : defined) apply_value(dv.first, dv.second);
    // Comes last so that these definitions find the file's values among the kept ones and start
    // with them.
    ruv_prefs::define_kernel_preferences();
}

// Only the first call tells the clients. The flag is tested and set under one hold of the lock,
// and a client added afterwards is told by preferences_addclient.
void preferences_restore(void)
{
    Store &s = store();
    {
        std::unique_lock hold(s.lock);
        if (s.loaded) return;
        s.loaded = true;
    }
    tell_clients(PREFERENCES_LOADED);
}

long preferences_isloaded(void)
{
    Store &s = store();
    std::shared_lock hold(s.lock);
    return s.loaded ? 1 : 0;
}

void preferences_shutdown(void)
{
    Store &s = store();
    // Saves first, while the records, their getters and the clients are all still there.
    if (s.fileRead) preferences_savenow();
    object *storeObject = nullptr;
    {
        std::unique_lock hold(s.lock);
        // Attributes are detached before the records they were made from are destroyed by the next
        // line. Record pointers taken earlier are invalid after that.
        for (auto &p : s.order) ruv_prefs::detach_attribute(p.get(), s.classes);
        s.order.clear();
        s.byName.clear();
        s.kept.clear();
        s.clients.clear();
        s.classes.clear();
        s.fileRead = false;
        s.loaded = false;
        // Taken out of the store under the lock but freed after it, so nothing that runs during
        // the free can meet a held lock.
        storeObject = s.storeObject;
        s.storeObject = nullptr;
    }
    if (storeObject) object_free(storeObject);
}

// *d is written only on success, and the dictionary then belongs to the caller.
long preferences_readdictionary(const char *name, dictionary **d)
{
    if (!name || !name[0] || !d) return -1;
    short path = 0;
    if (ruv_prefs::folder("", false, &path) != 0) return -1;
    dictionary *read = nullptr;
    if (ruv_prefs::read_json(name, path, &read, "preferences") != ruv_prefs::ReadResult::ok) return -1;
    *d = read;
    return 0;
}

// Makes the preferences folder if needed, unlike reading, which only looks for it. The dictionary
// stays the caller's.
long preferences_writedictionary(dictionary *d, const char *name)
{
    if (!d || !name || !name[0]) return -1;
    short path = 0;
    if (ruv_prefs::folder("", true, &path) != 0) return -1;
    return dictionary_write(d, name, path);
}
