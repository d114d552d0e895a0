// Attributes of class attributes kept as a list until first asked for: the list (with
// the lists made once that many attributes keep), the mark on the attribute that it
// has one, making the list into the attribute's own table, and the two questions
// class registration asks without making it.
#include "kernel/attributes/attr_deferred.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kernel/attributes/attr_internal.h"
#include "kernel/objects/answers.h"
#include "kernel/objects/dispatch_internal.h"
#include "kernel/objects/object_internal.h"
#include "kernel/objects/recursive_word_lock.h"
#include "kernel/objects/typedcall_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/hashtab.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace ruv_attr_deferred {

// One kept entry: the attribute's name, type and flags, and what it was given, atoms
// (as keepable allows them) or text for atom_setparse. Most entries hold one atom (a
// label, a category, a mark), held in place, and so does short text; more atoms, or
// longer text, are held apart.
// Made in place by the lists' emplace_back, so it has constructors: clang before 16
// does not initialise an aggregate from parentheses.
class Kept {
public:
    Kept(symbol *name_, symbol *type_, long flags_, const char *text)
        : name(name_), type(type_), flags(flags_), count_(-1)
    {
        const size_t bytes = (text ? std::strlen(text) : 0) + 1;
        if (bytes <= sizeof short_) {
            std::memcpy(short_, text ? text : "", bytes);
        } else {
            more_ = std::make_unique<std::byte[]>(bytes);
            std::memcpy(more_.get(), text, bytes);
        }
    }
    Kept(symbol *name_, symbol *type_, long flags_, const atom *values, long count)
        : name(name_), type(type_), flags(flags_), count_(count > 0 ? count : 0), one_{}
    {
        if (count_ == 1) {
            one_ = values[0];
        } else if (count_ > 1) {
            const size_t bytes = static_cast<size_t>(count_) * sizeof(atom);
            more_ = std::make_unique<std::byte[]>(bytes);
            std::memcpy(more_.get(), values, bytes);
        }
    }
    // Whether the entry holds text that atom_setparse reads.
    bool parse() const { return count_ < 0; }
    const char *text() const { return more_ ? reinterpret_cast<const char *>(more_.get()) : short_; }
    long atom_count() const { return count_ > 0 ? count_ : 0; }
    const atom *atoms() const { return count_ == 1 ? &one_ : reinterpret_cast<const atom *>(more_.get()); }

    symbol *name;
    symbol *type;
    long flags;

private:
    long count_;  // atoms held, or -1 for text
    union {
        atom one_;                    // the one atom of an entry of one
        char short_[sizeof(atom)];  // text of up to 15 characters
    };
    std::unique_ptr<std::byte[]> more_;
};

// A list made once and kept by many attributes: the entries never change.
struct List {
    std::vector<Kept> entries;
};

namespace {

using ruv_typedcall::Built;

// What one attribute keeps: a shared list first, then what was added to it alone.
struct Keeps {
    const List *shared = nullptr;
    std::vector<Kept> own;
};

using KeptMap = std::unordered_map<const object *, Keeps>;

// Recursive: making the attributes adds them to x, whose table asks for x's list
// again (and finds it being made).
constinit RecursiveWordLock g_lock;

RecursiveWordLock &lock()
{
    return g_lock;
}

KeptMap &kept()
{
    static auto *k = [] {
        auto *map = new KeptMap;
        // A start-up keeps lists for a thousand and more class attributes.
        map->reserve(2048);
        return map;
    }();
    return *k;
}

// The objects whose lists are being made on this thread.
thread_local std::vector<const object *> t_making;

uint64_t &flags_of(const object *x)
{
    return ruv_attr::as_attr(const_cast<object *>(x))->flags;
}

void mark(object *x, bool on)
{
    std::atomic_ref<uint64_t> f(flags_of(x));
    if (on)
        f.fetch_or(ATTR_FLAG_DEFERRED_ATTRS, std::memory_order_release);
    else
        f.fetch_and(~ATTR_FLAG_DEFERRED_ATTRS, std::memory_order_release);
}

// The list kept last: a class's set-up gives one attribute all of its attributes in
// a row. Under the lock; the map's elements stay where they are as it grows.
const object *g_last = nullptr;
Keeps *g_last_list = nullptr;

// Whether attribute may begin to keep a list: one of ours with no table of its own.
bool may_keep(object *attribute)
{
    return ruv_attr::is_attribute(attribute) && !obex_own_attributes_of_live(attribute);
}

// Marks attribute as keeping the list just made for it. Under the lock.
void begin(object *attribute, Keeps *list)
{
    g_last = attribute;
    g_last_list = list;
    if (ruvclass *c = ruv_dispatch_internal::class_of(attribute))
        __atomic_store_n(&c->deferredattrs, 1, __ATOMIC_RELEASE);
    mark(attribute, true);
}

bool named(const symbol *name)
{
    return name && name->name && *name->name;
}

// The list to add attribute's next entry to, begun when it has none; null when the
// entry is to be added at once. Under the lock.
Keeps *list_of(object *attribute)
{
    if (attribute == g_last && has_deferred(attribute)) return g_last_list;
    if (!ruv_attr::is_attribute(attribute)) return nullptr;
    // An attribute that has a table of its own already adds to it at once.
    if (!has_deferred(attribute) && obex_own_attributes_of_live(attribute)) return nullptr;
    Keeps *list = &kept()[attribute];
    // A class's set-up gives most attributes a few of their own in a row.
    if (list->own.capacity() == 0) list->own.reserve(4);
    begin(attribute, list);
    return list;
}

// The atoms a list keeps: numbers and symbols, which stay valid while kept, and for
// a "pointer" (a class's own function, such as the accessor a style attribute
// replaced) the pointer, which does too. Other objects are added at once.
bool keepable(symbol *type, long count, const atom *values)
{
    if (count < 0 || (count > 0 && !values)) return false;
    for (long i = 0; i < count; ++i) {
        const short t = values[i].type;
        if (t == atomtype_obj && type == ruv_attr::syms().pointer) continue;
        if (t != atomtype_long && t != atomtype_float && t != atomtype_sym) return false;
    }
    return true;
}

// What leaves the map is no longer the list kept last.
void forget(KeptMap::iterator it)
{
    if (it->first == g_last) {
        g_last = nullptr;
        g_last_list = nullptr;
    }
    kept().erase(it);
}

object *make(const Kept &k)
{
    if (!k.parse())
        return attribute_new_atoms(k.name->name, k.type, k.flags, k.atom_count(),
                                   k.atom_count() ? const_cast<atom *>(k.atoms()) : nullptr);
    return attribute_new_parse(k.name->name, k.type, k.flags, k.text());
}

// The last kept entry of that name: a later add replaces an earlier one.
const Kept *find(const std::vector<Kept> &list, symbol *name)
{
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->name == name) return &*it;
    return nullptr;
}

const Kept *find(const Keeps &list, symbol *name)
{
    if (const Kept *k = find(list.own, name)) return k;
    return list.shared ? find(list.shared->entries, name) : nullptr;
}

// Whether the class of x, whose own table is still to be made, has the attribute.
bool class_attribute(object *x, symbol *name)
{
    ruvclass *c = ruv_dispatch_internal::class_of(x);
    void *found = nullptr;
    return c && c->attributes && hashtab_lookup(c->attributes, name, &found) == RUV_ERR_NONE && found;
}

// An attribute that keeps one for later answers with it as if it had been added:
// what was found missing before must be asked again.
void kept_one()
{
    ruv_answers::changed();
}

}  // namespace

bool defer_parse(object *attribute, symbol *name, symbol *type, long flags, const char *text)
{
    if (!named(name)) return false;
    std::lock_guard<RecursiveWordLock> hold(lock());
    Keeps *list = list_of(attribute);
    if (!list) return false;
    list->own.emplace_back(name, type, flags, text);
    kept_one();
    return true;
}

bool defer_atoms(object *attribute, symbol *name, symbol *type, long flags, long count, const atom *values)
{
    if (!keepable(type, count, values)) return false;
    if (!named(name)) return false;
    std::lock_guard<RecursiveWordLock> hold(lock());
    Keeps *list = list_of(attribute);
    if (!list) return false;
    list->own.emplace_back(name, type, flags, values, count);
    kept_one();
    return true;
}

List *list_new()
{
    return new List;
}

bool list_add_parse(List *list, symbol *name, symbol *type, long flags, const char *text)
{
    if (!list || !named(name)) return false;
    list->entries.emplace_back(name, type, flags, text);
    return true;
}

bool list_add_atoms(List *list, symbol *name, symbol *type, long flags, long count, const atom *values)
{
    if (!list || !named(name) || !keepable(type, count, values)) return false;
    list->entries.emplace_back(name, type, flags, values, count);
    return true;
}

bool defer_list(object *attribute, const List *list)
{
    if (!attribute || !list) return false;
    std::lock_guard<RecursiveWordLock> hold(lock());
    if (has_deferred(attribute) || !may_keep(attribute)) return false;
    Keeps &keeps = kept()[attribute];
    keeps.shared = list;
    begin(attribute, &keeps);
    kept_one();
    return true;
}

bool has_deferred(const object *x)
{
    if (!x) return false;
    const ruvclass *c = ruv_dispatch_internal::class_of(x);
    if (!c || !__atomic_load_n(&c->deferredattrs, __ATOMIC_ACQUIRE)) return false;
    std::atomic_ref<uint64_t> f(flags_of(x));
    return (f.load(std::memory_order_acquire) & ATTR_FLAG_DEFERRED_ATTRS) != 0;
}

void realize_slow(object *x)
{
    std::lock_guard<RecursiveWordLock> hold(lock());
    if (!has_deferred(x)) return;
    for (const object *o : t_making)
        if (o == x) return;
    Keeps list;
    if (auto it = kept().find(x); it != kept().end()) {
        list = std::move(it->second);
        forget(it);
    }
    t_making.push_back(x);
    const auto add = [x](const Kept &k) {
        object *a = make(k);
        if (a && object_addattr(x, a) != RUV_ERR_NONE) object_free(a);
    };
    if (list.shared)
        for (const Kept &k : list.shared->entries) add(k);
    for (const Kept &k : list.own) add(k);
    t_making.pop_back();
    // Cleared last: another thread that saw the mark waits on the lock until the
    // table is whole.
    mark(x, false);
}

bool has(object *x, symbol *name)
{
    if (!x || !name) return false;
    // An attribute that keeps nothing (the mark goes only once its table is whole) is
    // asked through its table, without the lock.
    if (has_deferred(x)) {
        // While x keeps a list it has no table of its own.
        std::lock_guard<RecursiveWordLock> hold(lock());
        if (has_deferred(x)) {
            auto it = kept().find(x);
            if (it != kept().end() && find(it->second, name)) return true;
            return class_attribute(x, name);
        }
    }
    return object_attr_get(x, name) != nullptr;
}

void has_both(object *x, symbol *first, symbol *second, bool *has_first, bool *has_second)
{
    *has_first = *has_second = false;
    if (!x) return;
    if (has_deferred(x)) {
        std::lock_guard<RecursiveWordLock> hold(lock());
        if (has_deferred(x)) {
            auto it = kept().find(x);
            const Keeps *list = it != kept().end() ? &it->second : nullptr;
            const auto one = [&](symbol *name) {
                return name && ((list && find(*list, name)) || class_attribute(x, name));
            };
            *has_first = one(first);
            *has_second = one(second);
            return;
        }
    }
    *has_first = first && object_attr_get(x, first) != nullptr;
    *has_second = second && object_attr_get(x, second) != nullptr;
}

bool value(object *x, symbol *name, long *count, atom **values)
{
    *count = 0;
    *values = nullptr;
    if (!x || !name) return false;
    object *made = nullptr;
    {
        std::lock_guard<RecursiveWordLock> hold(lock());
        if (has_deferred(x)) {
            auto it = kept().find(x);
            const Kept *k = it != kept().end() ? find(it->second, name) : nullptr;
            if (!k) return false;
            // An atom attribute answers the atoms it was given.
            if (k->type == ruv_attr::syms().atom_) {
                Built b;
                if (k->parse()) {
                    atom_setparse(&b.count, &b.values, k->text());
                } else if (k->atom_count()) {
                    const long n = k->atom_count();
                    b.values = static_cast<atom *>(sysmem_newptr(n * static_cast<long>(sizeof(atom))));
                    if (!b.values) return false;
                    std::copy(k->atoms(), k->atoms() + n, b.values);
                    b.count = n;
                }
                *count = b.count;
                *values = b.values;
                b.count = 0;
                b.values = nullptr;
                return true;
            }
            if (!(made = make(*k))) return false;
        }
    }
    if (!made) {
        if (!object_attr_get(x, name)) return false;
        return object_attr_getvalueof(x, name, count, values) == RUV_ERR_NONE;
    }
    // The attribute the list would make answers as it would in the table.
    const method get = ruv_attr::reader(ruv_attr::as_attr(made));
    const bool ok = get && reinterpret_cast<attr_getter>(get)(x, made, count, values) == RUV_ERR_NONE;
    object_free(made);
    return ok;
}

void drop(object *x)
{
    if (!has_deferred(x)) return;
    std::lock_guard<RecursiveWordLock> hold(lock());
    if (auto it = kept().find(x); it != kept().end()) forget(it);
    mark(x, false);
}

}  // namespace ruv_attr_deferred
