// Classes: the class record and its method list, method lookup, attributes and
// named extras, class namespaces with registration and lookup by name (loading the
// bundle that defines a class), aliases and copies, and subclassing.
#include "ruv/class.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/attributes/attr_deferred.h"
#include "kernel/attributes/style_hooks.h"
#include "kernel/containers/dictionary_internal.h"
#include "kernel/containers/hashtab_internal.h"
#include "kernel/loader/loader_internal.h"
#include "kernel/objects/answers.h"
#include "kernel/objects/class_internal.h"
#include "kernel/objects/dispatch_internal.h"
#include "kernel/objects/parameter_hooks.h"
#include "kernel/objects/recursive_word_lock.h"
#include "ruv/attr.h"
#include "ruv/boxstyle.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/legacy.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

// Defined by the attribute layer: the method class_dumpout_wrap adds.
extern "C" __attribute__((weak)) long object_attr_dumpout(void *x, symbol *selector);
// The patcher's set of box classes, which must not take a later class at a freed one's
// address for a box class.
extern "C" __attribute__((weak)) void jbox_forget_class(ruvclass *c);

namespace {

hashtab *g_namespaces = nullptr;

// Method lists made here, with their capacity in entries and the class that grows
// them in place. A list that must grow is copied into a larger block (twice the
// size) and the old block is kept until class_free: instances made earlier point
// into it and find their class through its header entry. Aliases and copies share
// their source's list until they add a method of their own, which gives them a
// list of their own.
struct ListInfo {
    long capacity;
    ruvclass *owner;
    // The positions of the list's entries [1, noted) by selector, once the list is long enough
    // that walking it for each method added costs more than a look-up (a class of a
    // few hundred methods would walk it a few hundred times): open addressing over a
    // power of two slots, at most half full. A slot holds the entry's position (0 when
    // empty) and the entry itself gives the selector compared, so that the index of a
    // class of a few hundred methods takes two pages, not sixteen.
    std::vector<uint32_t> index;
    long noted = 1;
};
WordLock g_lists_mutex;
// Never destroyed, so that outgrown lists stay reachable until the process ends.
std::unordered_map<messlist *, ListInfo> &g_list_capacity = *new std::unordered_map<messlist *, ListInfo>;
constexpr long kInitialListCapacity = 16;  // most classes never outgrow it
// Method objects a class replaced, freed with the class. Never destroyed, as the
// lists above.
std::unordered_map<ruvclass *, std::vector<object *>> &g_replaced =
    *new std::unordered_map<ruvclass *, std::vector<object *>>;

void keep_replaced(ruvclass *c, object *mo)
{
    std::lock_guard<WordLock> lock(g_lists_mutex);
    try {
        g_replaced[c].push_back(mo);
    } catch (const std::bad_alloc &) {
        // Kept by no one: it leaks rather than be freed under a reader.
    }
}

// Classes whose method objects are still to be made: the selectors in the order
// they were added (their entries are in the method list), the method properties
// set before then, and whether the class was registered meanwhile (its table is
// then made read-only and becomes the message path's table, as registration does).
struct PendingAttr {
    symbol *selector;
    std::string name;
    symbol *type;
    long flags;
    std::string text;
    bool has_text;
    bool given_atoms;  // set to these values instead of parsed from text
    std::vector<atom> atoms;
};

// Gives the method object mo the attribute, or the value when it has one of that name.
void set_method_attr(object *mo, const PendingAttr &a)
{
    if (!a.given_atoms) {
        object_addattr_parse(mo, a.name.c_str(), a.type, a.flags, a.has_text ? a.text.c_str() : nullptr);
        return;
    }
    auto *values = const_cast<atom *>(a.atoms.data());
    const long count = static_cast<long>(a.atoms.size());
    symbol *name = gensym(a.name.c_str());
    if (object_attr_get(mo, name))
        object_attr_setvalueof(mo, name, count, values);
    else
        object_addattr_atoms(mo, a.name.c_str(), a.type, a.flags, count, values);
}
// Copies of the sticky method attributes in force when methods were added, one set per
// state of the class's sticky table: a pending method's object gets copies of its set
// when it is made, as it would have got copies of the sticky attributes when added.
// Owns the copies.
class StickySets {
public:
    StickySets() = default;
    StickySets(StickySets &&other) noexcept { swap(other); }
    StickySets &operator=(StickySets &&other) noexcept
    {
        StickySets gone;
        gone.swap(*this);
        swap(other);
        return *this;
    }
    StickySets(const StickySets &) = delete;
    StickySets &operator=(const StickySets &) = delete;
    ~StickySets()
    {
        for (auto &set : sets_)
            for (object *a : set) object_free(a);
    }

    static constexpr long kUnknown = -2;  // the table changed since the last look
    static constexpr long kNone = -1;     // no sticky method attributes

    // The set matching the class's sticky table as it stands, or kNone, as far as
    // known: kUnknown when the table changed since.
    long known() const { return current_; }
    // Notes that the table is empty.
    long none() { return current_ = kNone; }
    // Makes the set of the table as it stands.
    long make(hashtab *sticky)
    {
        std::vector<object *> set;
        hashtab_funall(
            sticky,
            [](hashtab_entry *e, void *out) -> long {
                if (object *copy = object_clone(static_cast<object *>(e->value)))
                    static_cast<std::vector<object *> *>(out)->push_back(copy);
                return 0;
            },
            &set);
        sets_.push_back(std::move(set));
        return current_ = static_cast<long>(sets_.size()) - 1;
    }
    void table_changed() { current_ = kUnknown; }
    const std::vector<object *> &at(long index) const { return sets_[static_cast<size_t>(index)]; }

private:
    void swap(StickySets &other) noexcept
    {
        sets_.swap(other.sets_);
        std::swap(current_, other.current_);
    }
    std::vector<std::vector<object *>> sets_;
    long current_ = kUnknown;
};

struct PendingMethods {
    std::vector<symbol *> selectors;
    std::vector<PendingAttr> attrs;
    // The set of each selector added while the class had sticky method attributes, in
    // the order added (StickySets::kNone for one added again without any): a selector's
    // last addition counts.
    std::vector<std::pair<symbol *, long>> sticky_of;
    StickySets sticky;
    bool registered = false;
};
// Recursive: making a method object runs the library's own code, which may ask
// for method objects of other classes.
constinit RecursiveWordLock g_pending_mutex;
std::unordered_map<ruvclass *, PendingMethods> &g_pending =
    *new std::unordered_map<ruvclass *, PendingMethods>;
std::atomic<long> g_pending_count{0};
// The entry of g_pending methods were last added to: a class adds its methods one
// after another. Under g_pending_mutex; the map's elements stay where they are as it
// grows, and the entry leaves it only through erase_pending.
ruvclass *g_last_pending_class = nullptr;
PendingMethods *g_last_pending = nullptr;

// Takes c's pending methods out of g_pending. Under g_pending_mutex.
void erase_pending(ruvclass *c)
{
    if (c == g_last_pending_class) {
        g_last_pending_class = nullptr;
        g_last_pending = nullptr;
    }
    if (g_pending.erase(c)) g_pending_count.fetch_sub(1, std::memory_order_release);
}
// Aliases made while their class's method objects were still to be made, with that
// class: an alias takes the class's table on its own first look-up, the class making
// it then if it has not yet. Counted in g_pending_count until then.
std::unordered_map<ruvclass *, ruvclass *> &g_alias_sources = *new std::unordered_map<ruvclass *, ruvclass *>;

struct Names {
    symbol *classname, *methods, *namespace_, *filevolume, *sticky_attr, *sticky_method, *adornments,
        *typedwrapper, *free, *getvalueof, *setvalueof, *parameter_enable, *sendbox, *all, *nobox, *box,
        *patcher, *p, *object_clone, *getname;
};

const Names &names()
{
    static const Names n = {gensym("classname"),    gensym("methods"),      gensym("namespace"),
                            gensym("filevolume"),   gensym("sticky_attr"),  gensym("sticky_method"),
                            gensym("adornments"),   gensym("typedwrapper"), gensym("free"),
                            gensym("getvalueof"),   gensym("setvalueof"),   gensym("parameter_enable"),
                            gensym("sendbox"),      gensym("all"),          gensym("nobox"),
                            gensym("box"),          gensym("patcher"),      gensym("p"),
                            gensym("object_clone"), gensym("getname")};
    return n;
}

struct ClassBlock {
    ruvclass record;
    messlist newentry;
};

bool is_hashtab(void *x)
{
    ruvclass *h = hashtab_getclass();
    for (ruvclass *c = object_class(x); c; c = c->superclass)
        if (c == h) return true;
    return false;
}

void readonly_deep(hashtab *t, int depth = 0)
{
    if (!t || depth > 8) return;
    hashtab_readonly(t, 1);
    // One walk over the entries rather than a look-up of each key: every class and
    // every method object passes here when registered, and the walk only marks tables.
    hashtab_funall(
        t,
        [](hashtab_entry *e, void *level) -> long {
            void *v = e->value;
            if (v && e->flags == 0 && !object_isnogood(v) && is_hashtab(v))
                readonly_deep(static_cast<hashtab *>(v), *static_cast<int *>(level) + 1);
            return 0;
        },
        &depth);
}

// An object's extension store and the tables in it stop locking.
void object_readonly(object *x)
{
    if (obex_store *st = object_obex_get(x)) readonly_deep(&st->table);
}

template <typename F>
void for_each_value(hashtab *t, F &&f)
{
    if (!t) return;
    long count = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(t, &count, &keys);
    for (long i = 0; i < count; i++) {
        void *v = nullptr;
        if (hashtab_lookup(t, keys[i], &v) == RUV_ERR_NONE) f(keys[i], v);
    }
    if (keys) sysmem_freeptr(keys);
}

// The same in one walk over the entries, with no copy of the keys: for callbacks that
// leave t as it is (they mark or copy into other objects), which class set-up runs for
// every method object and attribute it makes.
template <typename F>
void walk_values(hashtab *t, F &&f)
{
    if (!t) return;
    hashtab_funall(
        t,
        [](hashtab_entry *e, void *fp) -> long {
            (*static_cast<F *>(fp))(e->key, e->value);
            return 0;
        },
        &f);
}

// A registered class's attributes and method objects are read-only; the walk over
// them only marks each one and leaves the table alone.
void make_readonly(void *value, void *)
{
    if (!object_isnogood(value)) object_readonly(static_cast<object *>(value));
}

// Built-in classes still to be made, in the order they were deferred. Recursive: making
// one may look up (or make) another.
struct DeferredClass {
    symbol *ns;
    symbol *name;
    void (*make)(void);
};
constinit RecursiveWordLock g_deferred_lock;
RecursiveWordLock &deferred_lock()
{
    return g_deferred_lock;
}
std::vector<DeferredClass> &deferred_classes()
{
    static auto *list = new std::vector<DeferredClass>;
    return *list;
}
std::atomic<bool> g_any_deferred{false};
// How many pending names have each hash of their text without case, so that a look-up
// of a name nothing pending could match, the usual case, answers without walking the
// list. Names that strcasecmp finds equal hash alike (letters folded, every byte past
// ASCII taken as one), so a miss here is a miss there.
std::unordered_map<uint64_t, int> &deferred_folded()
{
    static auto *names = new std::unordered_map<uint64_t, int>;
    return *names;
}
uint64_t folded(const char *text)
{
    uint64_t h = 1469598103934665603ull;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        unsigned char ch = *p >= 0x80 ? 0x80 : *p;
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<unsigned char>(ch - 'A' + 'a');
        h = (h ^ ch) * 1099511628211ull;
    }
    return h;
}
void note_pending(const DeferredClass &d)
{
    ++deferred_folded()[folded(d.name->name)];
}
void forget_pending(const DeferredClass &d)
{
    auto &names = deferred_folded();
    auto it = names.find(folded(d.name->name));
    if (it != names.end() && --it->second <= 0) names.erase(it);
}
// Takes off the list every entry `drop` answers true for.
template <typename Pred>
void drop_pending(std::vector<DeferredClass> &list, Pred drop)
{
    std::erase_if(list, [&](const DeferredClass &d) {
        if (!drop(d)) return false;
        forget_pending(d);
        return true;
    });
    if (list.empty()) g_any_deferred.store(false, std::memory_order_release);
}
// The makers this thread is running, innermost last. A maker that looks up a name of
// its own (to see whether it ran already) must not be started again for it.
thread_local std::vector<void (*)(void)> t_making_deferred;

// Makes the deferred classes of the namespace whose name matches (all of them when
// `name` is null); answers whether any was made. Each leaves the list before it is
// made, so that its own look-ups find nothing pending for it.
// A class registered by the maker of a deferred class (one maker may register several
// names) is no longer pending; one registered by anyone else finds the built-in class of
// its name made first, as it would have been at start-up.
void registering(symbol *ns, symbol *name);

bool make_deferred(symbol *ns, symbol *name, bool casefree)
{
    if (!g_any_deferred.load(std::memory_order_acquire)) return false;
    std::lock_guard<RecursiveWordLock> hold(deferred_lock());
    if (name && !deferred_folded().count(folded(name->name))) return false;
    bool made = false;
    for (;;) {
        auto &list = deferred_classes();
        auto it = std::find_if(list.begin(), list.end(), [&](const DeferredClass &d) {
            if (d.ns != ns) return false;
            if (std::find(t_making_deferred.begin(), t_making_deferred.end(), d.make) !=
                t_making_deferred.end())
                return false;
            if (!name || d.name == name) return true;
            return casefree && strcasecmp(d.name->name, name->name) == 0;
        });
        if (it == list.end()) break;
        void (*make)(void) = it->make;
        forget_pending(*it);
        list.erase(it);
        if (list.empty()) g_any_deferred.store(false, std::memory_order_release);
        t_making_deferred.push_back(make);
        make();
        t_making_deferred.pop_back();
        made = true;
        if (name) break;
    }
    return made;
}

hashtab *namespace_table(symbol *ns, bool make)
{
    if (!g_namespaces) return nullptr;
    if (!ns) ns = names().nobox;
    // A namespace keeps its table for good once it has one, so the tables a thread
    // found last are answered without the look-up (every box made asks for its
    // namespace's table several times).
    struct Found {
        symbol *ns;
        hashtab *table;
    };
    constexpr int kKept = 4;
    thread_local Found kept[kKept] = {};
    thread_local int next = 0;
    for (const Found &f : kept)
        if (f.ns == ns) return f.table;
    void *t = nullptr;
    if (hashtab_lookup(g_namespaces, ns, &t) == RUV_ERR_NONE && t) {
        kept[next] = {ns, static_cast<hashtab *>(t)};
        next = (next + 1) % kKept;
        return static_cast<hashtab *>(t);
    }
    if (!make) return nullptr;
    hashtab *fresh = hashtab_new(0);
    if (!fresh) return nullptr;
    if (hashtab_store(g_namespaces, ns, fresh) != RUV_ERR_NONE) {
        object_free(fresh);
        return nullptr;
    }
    return fresh;
}

// The classes a thread found last, with the namespace table's entry that held each.
// An entry leaves its table only by being freed, and a store under the same name
// changes the entry's value in place: an entry that is still live, of the same
// table, name and class, still holds the name's class, which is then answered
// without the table's look-up (every box made asks for its class by name twice).
struct FoundClass {
    hashtab *table;
    symbol *name;
    hashtab_entry *entry;
    void *c;
};
constexpr unsigned kFoundBits = 4;
thread_local FoundClass t_found[1u << kFoundBits];

FoundClass &found_slot(const symbol *name)
{
    const auto a = reinterpret_cast<uintptr_t>(name);
    return t_found[((a >> 3) ^ (a >> (3 + kFoundBits))) & ((1u << kFoundBits) - 1)];
}

ruvclass *lookup_in(hashtab *t, symbol *name)
{
    if (!t || !name) return nullptr;
    FoundClass &f = found_slot(name);
    if (f.table == t && f.name == name && object_live(f.entry) && f.entry->owner == t &&
        f.entry->key == name && f.entry->value == f.c)
        return static_cast<ruvclass *>(f.c);
    void *c = nullptr;
    if (hashtab_lookup(t, name, &c) != RUV_ERR_NONE) return nullptr;
    hashtab_entry *entry = nullptr;
    if (hashtab_lookupentry(t, name, &entry) == RUV_ERR_NONE && entry && entry->value == c)
        f = {t, name, entry, c};
    return static_cast<ruvclass *>(c);
}

// The name without a bundle suffix, or null when it has none. Unless `intern`, also
// null when no symbol of the stripped name exists (no class can be registered so).
symbol *strip_bundle_suffix(symbol *name, bool intern = false)
{
    char buffer[MAX_PATH_CHARS];
    snprintf(buffer, sizeof buffer, "%s", name->name);
    long types[TYPELIST_SIZE];
    short count = 0;
    typelist_make(types, TYPELIST_EXTERNALS, &count);
    if (!fileformat_stripsuffix(buffer, types, count)) {
        size_t len = strlen(buffer), slen = strlen(BUNDLE_SUFFIX);
        if (len <= slen || strcmp(buffer + len - slen, BUNDLE_SUFFIX) != 0) return nullptr;
        buffer[len - slen] = 0;
    }
    return intern ? gensym(buffer) : lookupsym(buffer, nullptr);
}

ruvclass *find_casefree(hashtab *t, const char *name)
{
    ruvclass *found = nullptr;
    long count = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(t, &count, &keys);
    for (long i = 0; i < count && !found; i++)
        if (keys[i] && strcasecmp(keys[i]->name, name) == 0) found = lookup_in(t, keys[i]);
    if (keys) sysmem_freeptr(keys);
    return found;
}

// The entry of the legacy new-object table named `name`, or null.
messlist *qnew_entry(symbol *name)
{
    if (!g_ruv_qnewobj || object_isnogood(g_ruv_qnewobj) || !g_ruv_qnewobj->mlist) return nullptr;
    for (messlist *m = g_ruv_qnewobj->mlist; m->sel; m++)
        if (m->sel == name) return m;
    return nullptr;
}

// The method list a thread last found room in, with its class and capacity: a class
// adds its methods one after another, and each asks for room. A list keeps its
// capacity for as long as its class lives; class_free moves the generation on, since a
// later class and its list may take the same addresses.
//
// The thread also keeps a filter of the selectors in that list's entries [1, noted):
// most methods a class adds are new to it, and the filter tells so without walking the
// list (or, for a long list, taking the lock of its index). Entries are only ever
// appended to a list in place (replacing one copies the list), so the filter only
// needs to catch up with the entries appended since.
struct KnownList {
    ruvclass *owner = nullptr;
    messlist *list = nullptr;
    long capacity = 0;
    uint64_t generation = 0;
    long noted = 0;  // set to 1 with the owner: all zero, the record takes no initial image
    static constexpr unsigned kFilterBits = 2048;
    uint64_t filter[kFilterBits / 64] = {};
};
thread_local KnownList t_known_list;
std::atomic<uint64_t> g_lists_generation{1};

// Two bits of the filter for sel, from one multiplicative hash of its address.
std::pair<unsigned, unsigned> filter_bits(const symbol *sel)
{
    const uint64_t h = reinterpret_cast<uintptr_t>(sel) * 0x9e3779b97f4a7c15ULL;
    return {static_cast<unsigned>(h >> 53), static_cast<unsigned>(h >> 42) & (KnownList::kFilterBits - 1)};
}

// Takes the list as the thread's known one: its filter starts empty.
void know_list(KnownList &known, ruvclass *c, messlist *list, long capacity, uint64_t generation)
{
    known.owner = c;
    known.list = list;
    known.capacity = capacity;
    known.generation = generation;
    known.noted = 1;
    std::fill(std::begin(known.filter), std::end(known.filter), 0);
}

void note_in_filter(KnownList &known, const symbol *sel)
{
    const auto [a, b] = filter_bits(sel);
    known.filter[a / 64] |= uint64_t{1} << (a % 64);
    known.filter[b / 64] |= uint64_t{1} << (b % 64);
}

// Takes the entries [noted, end) into the filter, out of line: the thread's own
// additions are taken in as they are made (noted_append). False at an end marker
// inside the list, whose entries after it a walk never finds.
__attribute__((noinline)) bool note_appended(KnownList &known, long end)
{
    for (; known.noted < end; ++known.noted) {
        const symbol *s = __atomic_load_n(&known.list[known.noted].sel, __ATOMIC_ACQUIRE);
        if (!s) return false;
        note_in_filter(known, s);
    }
    return true;
}

// The thread appended sel at the end of c's list: the filter of the list, when it is
// the one the thread knows and is up to date, takes it in at once.
void noted_append(ruvclass *c, const symbol *sel)
{
    KnownList &known = t_known_list;
    if (known.owner != c || known.list != c->mlist || known.noted != c->messcount - 2) return;
    note_in_filter(known, sel);
    ++known.noted;
}

// True when c's list surely holds no entry for sel: the list is the one this thread
// knows (c's own, of the current generation), and the filter, brought up to date with
// the entries appended since, has not both of sel's bits; *room (when given) then says
// whether the list has room for one more. False when it may hold one.
// Called with g_pending_mutex held, under which every entry is appended.
inline bool surely_absent(ruvclass *c, symbol *sel, bool *room)
{
    KnownList &known = t_known_list;
    if (known.owner != c || !known.list || known.list != c->mlist ||
        known.generation != g_lists_generation.load(std::memory_order_acquire))
        return false;
    const long end = __atomic_load_n(&c->messcount, __ATOMIC_ACQUIRE) - 1;
    if (known.noted < end && !note_appended(known, end)) return false;
    const auto [a, b] = filter_bits(sel);
    if ((known.filter[a / 64] >> (a % 64) & 1) && (known.filter[b / 64] >> (b % 64) & 1)) return false;
    if (room) *room = known.capacity > end + 1;
    return true;
}

// Gives c a fresh copy of its list with room for `capacity` entries, and the
// outgrown list is no longer looked up in; it stays (for the instances that point
// into it and the look-ups reading it) until class_free. Called with
// g_lists_mutex held.
messlist *copy_list(ruvclass *c, long capacity, std::unordered_map<messlist *, ListInfo>::iterator it)
{
    auto *fresh = static_cast<messlist *>(sysmem_newptrclear(capacity * (long)sizeof(messlist)));
    if (!fresh) return nullptr;
    if (c->mlist) memcpy(fresh, c->mlist, (size_t)c->messcount * sizeof(messlist));
    if (it != g_list_capacity.end() && it->second.owner == c)
        std::vector<uint32_t>().swap(it->second.index);
    g_list_capacity[fresh] = {capacity, c, {}, 1};
    return fresh;
}

// Look-ups on other threads read the list while methods are added: a list (and each
// entry's selector, the last field of an entry written) is published with a release
// store, and read with acquire loads (scan_list).
void publish_list(ruvclass *c, messlist *list)
{
    __atomic_store_n(&c->mlist, list, __ATOMIC_RELEASE);
}

// Room for one more entry at the end of the class's method list.
bool grow_list(ruvclass *c)
{
    KnownList &known = t_known_list;
    if (known.owner == c && known.list && known.list == c->mlist && known.capacity > c->messcount &&
        known.generation == g_lists_generation.load(std::memory_order_acquire))
        return true;
    std::lock_guard<WordLock> lock(g_lists_mutex);
    const uint64_t generation = g_lists_generation.load(std::memory_order_acquire);
    auto it = g_list_capacity.find(c->mlist);
    if (it != g_list_capacity.end() && it->second.owner == c && it->second.capacity > c->messcount) {
        know_list(known, c, c->mlist, it->second.capacity, generation);
        return true;
    }
    long fresh_capacity = c->messcount < kInitialListCapacity ? kInitialListCapacity : c->messcount * 2;
    messlist *fresh = copy_list(c, fresh_capacity, it);
    if (!fresh) return false;
    publish_list(c, fresh);
    know_list(known, c, fresh, fresh_capacity, generation);
    return true;
}

// Replaces the entry at `at` of c's list. A look-up reading the list meanwhile must
// see the old entry or the new one whole, never the new function with the old
// types: the class gets a copy with the new entry, published as one pointer.
bool replace_entry(ruvclass *c, long at, const messlist &entry)
{
    std::lock_guard<WordLock> lock(g_lists_mutex);
    auto it = g_list_capacity.find(c->mlist);
    const long capacity =
        it != g_list_capacity.end() && it->second.owner == c && it->second.capacity > c->messcount
            ? it->second.capacity
            : c->messcount + 1;
    messlist *fresh = copy_list(c, capacity, it);
    if (!fresh) return false;
    fresh[at] = entry;
    publish_list(c, fresh);
    return true;
}

// Puts entry at the end of c's list, which has room for it (grow_list): the end
// marker after it first, the selector last.
void append_entry(ruvclass *c, const messlist &entry)
{
    messlist *list = c->mlist;
    const long at = c->messcount - 1;
    memset(&list[at + 1], 0, sizeof(messlist));
    list[at].fn = entry.fn;
    memcpy(list[at].types, entry.types, sizeof entry.types);
    __atomic_store_n(&list[at].sel, entry.sel, __ATOMIC_RELEASE);
    __atomic_store_n(&c->messcount, c->messcount + 1, __ATOMIC_RELEASE);
}

constexpr long kListIndexFrom = 32;  // entries; shorter lists are walked

size_t index_slot(const std::vector<uint32_t> &index, const messlist *list, symbol *sel)
{
    const size_t mask = index.size() - 1;
    size_t i = (reinterpret_cast<uintptr_t>(sel) * 0x9e3779b97f4a7c15ULL) >> 40 & mask;
    while (index[i] && list[index[i]].sel != sel) i = (i + 1) & mask;
    return i;
}

// Where c's own list holds sel's entry, from the list's index once brought up to date
// with the entries added since it last looked (by anyone): the entry's position, 0
// when the list holds none, -1 when the list has no index (short, not yet the class's
// own, or no memory for one) and must be walked.
// *room (when given) is set when the list is c's own and has room for one more entry.
long list_position(ruvclass *c, symbol *sel, bool *room = nullptr)
{
    if (c->messcount <= kListIndexFrom) return -1;
    std::lock_guard<WordLock> lock(g_lists_mutex);
    auto it = g_list_capacity.find(c->mlist);
    if (it == g_list_capacity.end() || it->second.owner != c) return -1;
    ListInfo &info = it->second;
    if (room) *room = info.capacity > c->messcount;
    const long end = c->messcount - 1;  // the entries are [1, end), the end marker at end
    if (end > static_cast<long>(UINT32_MAX)) return -1;
    try {
        if (info.index.size() < 2 * static_cast<size_t>(end)) {
            size_t slots = 64;
            while (slots < 4 * static_cast<size_t>(end)) slots *= 2;
            info.index.assign(slots, 0);
            info.noted = 1;
        }
    } catch (const std::bad_alloc &) {
        info.index.clear();
        info.noted = 1;
        return -1;
    }
    const messlist *list = c->mlist;
    for (; info.noted < end; ++info.noted) {
        symbol *s = list[info.noted].sel;
        if (!s) return -1;  // an end marker inside the list: walked as it stands
        uint32_t &slot = info.index[index_slot(info.index, list, s)];
        // The first entry of a selector is the one a walk finds.
        if (!slot) slot = static_cast<uint32_t>(info.noted);
    }
    return info.index[index_slot(info.index, list, sel)];
}

__attribute__((noinline)) messlist *find_in_list_slow(ruvclass *c, symbol *sel, bool *room)
{
    if (const long at = list_position(c, sel, room); at >= 0) return at ? c->mlist + at : nullptr;
    for (messlist *m = c->mlist + 1; m->sel; m++)
        if (m->sel == sel) return m;
    return nullptr;
}

messlist *find_in_list(ruvclass *c, symbol *sel, bool *room = nullptr)
{
    if (!c->mlist || surely_absent(c, sel, room)) return nullptr;
    return find_in_list_slow(c, sel, room);
}

hashtab *extra_table(ruvclass *c, symbol *key, bool make, long slots = 0, bool readonly = false)
{
    auto *t = static_cast<hashtab *>(class_extra_lookup(c, key));
    if (t || !make) return t;
    t = hashtab_new(slots);
    if (!t) return nullptr;
    if (readonly) hashtab_readonly(t, 1);
    if (class_extra_store(c, key, reinterpret_cast<object *>(t)) != RUV_ERR_NONE) {
        object_free(t);
        return nullptr;
    }
    return t;
}

// An extra of the class as stored, without making pending method objects.
void *stored_extra(ruvclass *c, symbol *key)
{
    void *v = nullptr;
    if (c && key && c->extras) hashtab_lookup(c->extras, key, &v);
    return v;
}

// A method's object can wait for its first look-up when making it now would only
// copy the entry and the sticky method attributes in force (kept with it until then):
// no superclass method it overrides, methods kept in the list. Before the
// method-object class exists no method gets an object, so none waits either.
bool can_wait(ruvclass *c)
{
    return method_object_getclass() && !(c->flags & (CLASS_FLAG_METHODOBJECTS_ONLY | CLASS_FLAG_ALIAS)) &&
           !c->superclass && !stored_extra(c, names().methods);
}

void fill_pending(ruvclass *c, const PendingMethods &pending);

// Makes the pending method objects of c; called with g_pending_mutex held. The
// class stays counted as pending until its table is complete, so that no thread
// skips the lock and finds a table half made.
void make_pending(ruvclass *c)
{
    if (auto alias = g_alias_sources.find(c); alias != g_alias_sources.end()) {
        ruvclass *source = alias->second;
        make_pending(source);
        // As if the alias had been copied from the class with its table made.
        if (!c->extras) __atomic_store_n(&c->extras, source->extras, __ATOMIC_RELEASE);
        __atomic_store_n(&c->methodobjects, __atomic_load_n(&source->methodobjects, __ATOMIC_ACQUIRE),
                         __ATOMIC_RELEASE);
        ruv_answers::changed();
        g_alias_sources.erase(c);
        g_pending_count.fetch_sub(1, std::memory_order_release);
        return;
    }
    auto it = g_pending.find(c);
    if (it == g_pending.end()) return;
    // Moved out first: a look-up of c while its objects are made finds nothing left.
    PendingMethods pending = std::move(it->second);
    it->second = PendingMethods{};
    fill_pending(c, pending);
    erase_pending(c);
}

void fill_pending(ruvclass *c, const PendingMethods &pending)
{
    const Names &n = names();
    hashtab *methods = static_cast<hashtab *>(stored_extra(c, n.methods));
    if (!methods) {
        methods = hashtab_new(101);
        if (!methods) return;
        if (class_extra_store(c, n.methods, reinterpret_cast<object *>(methods)) != RUV_ERR_NONE) {
            object_free(methods);
            return;
        }
    }
    std::unordered_map<symbol *, long> sticky_set;
    for (const auto &[sel, set] : pending.sticky_of) sticky_set[sel] = set;
    for (symbol *sel : pending.selectors) {
        void *made = nullptr;
        if (hashtab_lookup(methods, sel, &made) == RUV_ERR_NONE && made) continue;
        messlist *entry = find_in_list(c, sel);
        if (!entry) continue;
        object *mo = method_object_new_messlist(entry);
        if (!mo) continue;
        if (auto kept = sticky_set.find(sel); kept != sticky_set.end() && kept->second >= 0)
            for (object *attribute : pending.sticky.at(kept->second)) obex_attr_attach_clone(mo, attribute);
        if (hashtab_store(methods, sel, mo) != RUV_ERR_NONE) object_free(mo);
    }
    for (const PendingAttr &a : pending.attrs) {
        void *mo = nullptr;
        if (hashtab_lookup(methods, a.selector, &mo) == RUV_ERR_NONE && mo)
            set_method_attr(static_cast<object *>(mo), a);
    }
    if (!pending.registered) return;
    hashtab_readonly(methods, 1);
    if (c->extras) hashtab_readonly(c->extras, 1);
    ruv_hashtab_internal::each_value_locked(methods, make_readonly, nullptr);
    __atomic_store_n(&c->methodobjects, methods, __ATOMIC_RELEASE);
}

// A registered class's method objects, once made, are read-only and answer messages.
void mark_registered(ruvclass *c)
{
    if (g_pending_count.load(std::memory_order_acquire) == 0) return;
    std::lock_guard<RecursiveWordLock> lock(g_pending_mutex);
    auto it = g_pending.find(c);
    if (it != g_pending.end()) it->second.registered = true;
}

// Leaves the entry {sel, ...} (already in the method list) to get its object on
// the class's first look-up, with the sticky method attributes in force now. Called
// with g_pending_mutex held (add_method holds it throughout).
void add_pending(ruvclass *c, symbol *sel)
{
    if (c != g_last_pending_class) {
        auto [it, fresh] = g_pending.try_emplace(c);
        if (fresh) {
            g_pending_count.fetch_add(1, std::memory_order_release);
            // Room for a class's first methods at once, rather than growing by one, two, four...
            it->second.selectors.reserve(kInitialListCapacity);
        }
        g_last_pending_class = c;
        g_last_pending = &it->second;
    }
    PendingMethods &pending = *g_last_pending;
    pending.selectors.push_back(sel);
    long set = pending.sticky.known();
    if (set == StickySets::kUnknown) {
        auto *sticky = static_cast<hashtab *>(stored_extra(c, names().sticky_method));
        set = sticky && hashtab_getsize(sticky) > 0 ? pending.sticky.make(sticky) : pending.sticky.none();
    }
    if (set >= 0 || !pending.sticky_of.empty()) pending.sticky_of.emplace_back(sel, set);
}

// The class's sticky method attributes changed: methods added from now on keep a set
// of their own.
void sticky_changed(ruvclass *c, symbol *kind)
{
    if (kind != names().sticky_method || g_pending_count.load(std::memory_order_acquire) == 0) return;
    std::lock_guard<RecursiveWordLock> lock(g_pending_mutex);
    if (auto it = g_pending.find(c); it != g_pending.end()) it->second.sticky.table_changed();
}

void apply_sticky(ruvclass *c, symbol *kind, object *target)
{
    walk_values(static_cast<hashtab *>(class_extra_lookup(c, kind)), [target](symbol *, void *attribute) {
        obex_attr_attach_clone(target, static_cast<object *>(attribute));
    });
}

// Adds or replaces the method {sel, fn, types}; the new method object, or null.
method_object *add_method(ruvclass *c, symbol *sel, method fn, const char types[8])
{
    // Told on every way out, once the method is in place. The attribute hooks the
    // class answered with (or was found without) are looked for again.
    struct Announce {
        ruvclass *c;
        ~Announce()
        {
            for (method *cache : {&c->attr_get_cache, &c->attr_gettarget_cache, &c->attr_getnames_cache})
                __atomic_store_n(cache, nullptr, __ATOMIC_RELEASE);
            ruv_answers::changed();
        }
    } announce{c};
    // Held throughout: a look-up on another thread that makes the class's method
    // objects between the question whether they wait and the pending method's
    // registration would leave that method without its object for good.
    std::lock_guard<RecursiveWordLock> hold(g_pending_mutex);
    const Names &n = names();
    const bool wait = can_wait(c);
    // Methods added eagerly keep their order after the ones still pending.
    if (!wait) class_methodobjects_ensure(c);
    // A class that waits has no method objects yet (can_wait looked).
    hashtab *methods = wait ? nullptr : static_cast<hashtab *>(stored_extra(c, n.methods));
    void *old = nullptr;
    bool existed = methods && hashtab_lookup(methods, sel, &old) == RUV_ERR_NONE && old;

    messlist entry = {sel, fn, {0}};
    memcpy(entry.types, types, sizeof entry.types);
    entry.types[7] = 0;

    bool placed = true;
    if (!(c->flags & CLASS_FLAG_METHODOBJECTS_ONLY)) {
        // A long list says whether it has room as it is searched.
        bool room = false;
        if (messlist *in_place = find_in_list(c, sel, &room)) {
            placed = replace_entry(c, in_place - c->mlist, entry);
            existed = true;
        } else if (room || grow_list(c)) {
            append_entry(c, entry);
            noted_append(c, sel);
        } else {
            placed = false;
        }
        if (wait && placed) {
            add_pending(c, sel);
            return nullptr;
        }
    }

    auto *mo = reinterpret_cast<method_object *>(method_object_new_messlist(&entry));
    if (!mo) return nullptr;
    apply_sticky(c, n.sticky_method, &mo->ob);
    if (existed && c->superclass) {
        if (old) obex_clone_attributes(static_cast<object *>(old), &mo->ob);
        // Reported as the method object's "overridden" attribute (long, 1).
        mo->overridden = 1;
    }
    methods = extra_table(c, n.methods, true, 101);
    // The method object replaced may be in the hands of a look-up on another thread:
    // it is kept until the class goes.
    if (!methods ||
        (old ? hashtab_store_safe(methods, sel, mo) : hashtab_store(methods, sel, mo)) != RUV_ERR_NONE) {
        object_free(mo);
        return nullptr;
    }
    if (old && old != mo) keep_replaced(c, static_cast<object *>(old));
    return mo;
}

// Up to `max` type codes from the arguments, ending at the first 0.
void read_types(va_list ap, char types[8], int max, const char *overflow)
{
    memset(types, 0, 8);
    for (int i = 0; i < max; i++) {
        int t = va_arg(ap, int);
        if (t == 0) return;
        types[i] = (char)t;
        if (i == max - 1 && overflow) bug("%s", overflow);
    }
}

// Stores c under its name in a namespace: the last step of every registration.
ruv_err register_in(symbol *ns, ruvclass *c)
{
    if (g_ruv_debug) {
        post("registering class %s in %s", c->name->name, ns->name);
        if (c->attributes) hashtab_print(c->attributes);
    }
    hashtab *t = namespace_table(ns, true);
    if (!t) return RUV_ERR_GENERIC;
    if (lookup_in(t, c->name)) return RUV_ERR_DUPLICATE;
    ruv_err err = hashtab_storeflags(t, c->name, c, ELEMENT_PLAIN);
    if (err != RUV_ERR_NONE) return err;
    if (!(c->flags & CLASS_FLAG_ALIAS)) {
        const Names &n = names();
        symbol *previous = static_cast<symbol *>(class_extra_lookup(c, n.namespace_));
        if (previous)
            post("warning duplicate class registration for %s (was %s, registering %s)", c->name->name,
                 previous->name, ns->name);
        class_extra_storeflags(c, n.namespace_, reinterpret_cast<object *>(ns), ELEMENT_PLAIN);
        if (short path = install_loadingpath()) class_setpath(c, path);
    }
    return RUV_ERR_NONE;
}

ruvclass *copy_record(ruvclass *c)
{
    auto *copy = static_cast<ruvclass *>(sysmem_newptr(sizeof(ruvclass)));
    if (copy) *copy = *c;
    return copy;
}

}  // namespace

// ---- method_true / method_false --------------------------------------------------

long method_true(void *)
{
    return 1;
}

long method_false(void *)
{
    return 0;
}

// ---- making a class ------------------------------------------------------------------

ruvclass *class_new(const char *name, method mnew, method mfree, long size, method mmenu, short type, ...)
{
    if (!name) {
        error("class_new: no class name");
        return nullptr;
    }
    auto *block = static_cast<ClassBlock *>(sysmem_newptrclear(sizeof(ClassBlock)));
    if (!block) return nullptr;
    ruvclass *c = &block->record;
    c->name = gensym(name);
    c->filename = c->name;
    c->freefn = mfree;
    c->size = size;
    c->menufn = mmenu;

    messlist *ne = &block->newentry;
    ne->sel = c->name;
    ne->fn = mnew;
    va_list ap;
    RUV_VA_START_AFTER_SHORT(ap, type);
    int t = type, n = 0;
    while (t != 0) {
        ne->types[n++] = (char)t;
        if (t == atomtype_gimme || t == atomtype_cant || t == atomtype_gimmeback || n == CLASS_NEW_MAXTYPES)
            break;
        t = va_arg(ap, int);
    }
    va_end(ap);
    ne->types[n] = 0;
    c->newentry = ne;

    if (!grow_list(c)) {
        post("class_new: could not allocate messlist handle");
        sysmem_freeptr(block);
        return nullptr;
    }
    c->mlist[0].sel = reinterpret_cast<symbol *>(c);
    uint32_t kind = RUV_KIND_OBEX;
    memcpy(c->mlist[0].types, &kind, sizeof kind);
    c->mlist[1] = {names().classname, reinterpret_cast<method>(object_classname), {atomtype_cant, 0}};
    c->mlist[2] = {};
    c->messcount = 3;
    return c;
}

ruv_err class_addmethod(ruvclass *c, method m, const char *name, ...)
{
    if (!c || !name) return RUV_ERR_INVALID_PTR;
    char types[8];
    va_list ap;
    va_start(ap, name);
    read_types(ap, types, CLASS_METHOD_MAXTYPES, "class_addmethod: too many args!");
    va_end(ap);
    add_method(c, gensym(name), m, types);
    return RUV_ERR_NONE;
}

ruv_err class_addattr(ruvclass *c, object *attribute)
{
    if (!c || object_isnogood(attribute)) return RUV_ERR_INVALID_PTR;
    auto *name = static_cast<symbol *>(object_method(attribute, names().getname));
    if (!name) return RUV_ERR_INVALID_PTR;
    if (!c->attributes) {
        c->attributes = hashtab_new(101);
        if (!c->attributes) return RUV_ERR_GENERIC;
        hashtab_readonly(c->attributes, 1);
    }
    apply_sticky(c, names().sticky_attr, attribute);
    const ruv_err r = hashtab_store(c->attributes, name, attribute);
    ruv_answers::changed();
    return r;
}

ruv_err class_subclass(ruvclass *superclass, ruvclass *sub)
{
    if (!superclass || !sub) return RUV_ERR_INVALID_PTR;
    sub->superclass = superclass;
    sub->smallheader = superclass->smallheader;
    sub->nofirstinlet = superclass->nofirstinlet;
    sub->flags = superclass->flags;
    sub->obexoffset = superclass->obexoffset;
    if (sub->newentry && !sub->newentry->fn && superclass->newentry)
        sub->newentry->fn = superclass->newentry->fn;

    auto inherit = [&](const messlist &e) {
        auto *old = static_cast<object *>(class_getmethod_object(superclass, e.sel));
        method_object *mo = add_method(sub, e.sel, e.fn, e.types);
        if (!mo) return;
        if (old) obex_clone_attributes(old, &mo->ob);
        // Reported as the method object's "derived" attribute (symbol).
        mo->derived = superclass->name;
    };
    if (superclass->flags & CLASS_FLAG_METHODOBJECTS_ONLY) {
        for_each_value(static_cast<hashtab *>(class_extra_lookup(superclass, names().methods)),
                       [&](symbol *, void *mo) {
                           if (!object_isnogood(mo)) inherit(static_cast<method_object *>(mo)->entry);
                       });
    } else if (superclass->mlist) {
        for (long i = 2; i < superclass->messcount - 1 && superclass->mlist[i].sel; i++)
            inherit(superclass->mlist[i]);
    }
    for_each_value(superclass->attributes, [sub](symbol *, void *attribute) {
        if (object *clone = object_clone(static_cast<object *>(attribute)))
            if (class_addattr(sub, clone) != RUV_ERR_NONE) object_free(clone);
    });
    // The flags taken from the superclass may let the subclass's objects have attributes.
    ruv_answers::changed();
    return RUV_ERR_NONE;
}

ruv_err class_free(ruvclass *c)
{
    if (!c) return RUV_ERR_INVALID_PTR;
    if (jbox_forget_class) jbox_forget_class(c);
    std::vector<object *> replaced;
    {
        std::lock_guard<RecursiveWordLock> lock(g_pending_mutex);
        erase_pending(c);
        // An alias still waiting for this class's table, or this alias, waits no more.
        std::erase_if(g_alias_sources, [c](const auto &alias) {
            if (alias.first != c && alias.second != c) return false;
            g_pending_count.fetch_sub(1, std::memory_order_release);
            return true;
        });
    }
    {
        std::lock_guard<WordLock> lock(g_lists_mutex);
        g_lists_generation.fetch_add(1, std::memory_order_acq_rel);
        if (auto r = g_replaced.find(c); r != g_replaced.end()) {
            replaced.swap(r->second);
            g_replaced.erase(r);
        }
        // The current list and every list the class outgrew.
        for (auto it = g_list_capacity.begin(); it != g_list_capacity.end();) {
            if (it->second.owner == c) {
                sysmem_freeptr(it->first);
                it = g_list_capacity.erase(it);
            } else {
                ++it;
            }
        }
    }
    c->mlist = nullptr;
    for (object *mo : replaced) object_free(mo);
    // A class freed while registered leaves its namespace, so that no look-up finds the
    // freed record and the name can be registered again.
    if (g_namespaces && c->name && c->extras && !object_isnogood(c->extras)) {
        if (auto *ns = static_cast<symbol *>(class_extra_lookup(c, names().namespace_))) {
            hashtab *t = namespace_table(ns, false);
            if (t && lookup_in(t, c->name) == c) hashtab_chuckkey(t, c->name);
        }
    }
    // Another class may be made at this one's address.
    ruv_answers::changed();
    if (c->attributes && !object_isnogood(c->attributes)) object_free(c->attributes);
    if (c->extras && !object_isnogood(c->extras)) object_free(c->extras);
    c->attributes = c->extras = nullptr;
    // Records made by class_new hold their constructor entry in the same block.
    sysmem_freeptr(c);
    return RUV_ERR_NONE;
}

// ---- namespaces and registration ---------------------------------------------------------

ruv_err class_namespaces_init(void)
{
    if (!g_namespaces) g_namespaces = hashtab_new(0);
    return g_namespaces ? RUV_ERR_NONE : RUV_ERR_GENERIC;
}

hashtab *class_namespace_fromsym(symbol *name_space)
{
    // Whoever holds the table may walk it: every class it should hold is made.
    make_deferred(name_space ? name_space : names().nobox, nullptr, false);
    return namespace_table(name_space, true);
}

ruv_err class_namespace_getclassnames(symbol *name_space, long *count, symbol ***names_out)
{
    if (!count || !names_out) return RUV_ERR_INVALID_PTR;
    *count = 0;
    *names_out = nullptr;
    hashtab *t = class_namespace_fromsym(name_space);
    if (!t) return RUV_ERR_GENERIC;
    return hashtab_getkeys(t, count, names_out);
}

ruv_err class_register(symbol *name_space, ruvclass *c)
{
    const Names &n = names();
    if (!name_space) name_space = n.nobox;
    if (!g_namespaces) return RUV_ERR_GENERIC;
    if (!c) return RUV_ERR_INVALID_PTR;
    registering(name_space, c->name);
    bool box = name_space == n.box;

    if (box) {
        if (class_method(c, n.getvalueof) != reinterpret_cast<method>(method_false) &&
            class_method(c, n.setvalueof) != reinterpret_cast<method>(method_false) &&
            !class_attr_get(c, n.parameter_enable)) {
            c->flags |= CLASS_FLAG_PARAMETER;
            if (parameter_hooks().class_init) parameter_hooks().class_init(c);
        }
        if (messlist *legacy = qnew_entry(c->name); legacy && c->newentry) {
            int i = 0;
            for (; i < CLASS_NEW_MAXTYPES && legacy->types[i]; i++) c->newentry->types[i] = legacy->types[i];
            c->newentry->types[i] = 0;
        }
    }

    // The class's attributes, read in one walk for everything below.
    std::vector<std::pair<symbol *, void *>> attributes;
    if (c->attributes) {
        // Room for a usual class's attributes at once, rather than growing entry by entry.
        attributes.reserve(32);
        ruv_hashtab_internal::entries_locked(c->attributes, attributes);
    }

    // A box class lists its style-governed attributes that the inspector shows; choosing
    // a style makes these inherited again.
    if (box && c->attributes && !class_extra_lookup(c, gensym("stylenames"))) {
        hashtab *stylenames = nullptr;
        symbol *style = gensym("style"), *parentstyle = gensym("parentstyle");
        for (const auto &[name, attribute] : attributes) {
            if (name == style || name == parentstyle || object_isnogood(attribute)) continue;
            if (!ruv_attr_deferred::has(static_cast<object *>(attribute), style) ||
                !style_hooks().is_style_attr ||
                !style_hooks().is_style_attr(static_cast<object *>(attribute)))
                continue;
            if (!stylenames) stylenames = hashtab_new(0);
            if (stylenames) hashtab_storeflags(stylenames, name, attribute, ELEMENT_PLAIN);
        }
        if (stylenames) class_extra_store(c, gensym("stylenames"), reinterpret_cast<object *>(stylenames));
    }

    if (c->attributes) {
        hashtab_readonly(c->attributes, 1);
        if (obex_init_started()) {
            for (const auto &[name, attribute] : attributes) make_readonly(attribute, nullptr);
            // Attributes with a "default" or "defaultname" attribute join the class
            // prototype.
            class_buildprototype_of(c, attributes);
        }
    }

    if (c->extras) {
        hashtab_readonly(c->extras, 1);
        if (auto *methods = static_cast<hashtab *>(stored_extra(c, n.methods))) {
            hashtab_readonly(methods, 1);
            c->methodobjects = methods;
            ruv_hashtab_internal::each_value_locked(methods, make_readonly, nullptr);
        }
    }
    mark_registered(c);

    if (!box) return register_in(name_space, c);

    c->flags |= CLASS_FLAG_BOX;
    class_addmethod(c, reinterpret_cast<method>(object_sendbox), "sendbox", atomtype_gimme, 0);
    if (auto *methods = static_cast<hashtab *>(stored_extra(c, n.methods))) {
        hashtab_readonly(methods, 1);
        c->methodobjects = methods;
    }
    mark_registered(c);
    if (symbol *file = install_loadingfilename()) {
        if (symbol *stem = strip_bundle_suffix(file, true))
            c->filename = stem;
        else
            c->filename = file;
        class_setpath(c, install_loadingpath());
    }
    return register_in(name_space, c);
}

namespace {

void registering(symbol *ns, symbol *name)
{
    if (!g_any_deferred.load(std::memory_order_acquire)) return;
    if (t_making_deferred.empty()) {
        make_deferred(ns, name, false);
        return;
    }
    std::lock_guard<RecursiveWordLock> hold(deferred_lock());
    drop_pending(deferred_classes(), [&](const DeferredClass &d) { return d.ns == ns && d.name == name; });
}

}  // namespace

void class_register_deferred(symbol *name_space, symbol *name, void (*make)(void))
{
    if (!name || !make) return;
    if (!name_space) name_space = names().nobox;
    std::lock_guard<RecursiveWordLock> hold(deferred_lock());
    // A class made already, or pending already, is not deferred again.
    if (lookup_in(namespace_table(name_space, false), name)) return;
    auto &list = deferred_classes();
    if (std::any_of(list.begin(), list.end(),
                    [&](const DeferredClass &d) { return d.ns == name_space && d.name == name; }))
        return;
    list.push_back({name_space, name, make});
    note_pending(list.back());
    g_any_deferred.store(true, std::memory_order_release);
}

bool class_deferred_pending(symbol *name_space, symbol *name)
{
    if (!name || !g_any_deferred.load(std::memory_order_acquire)) return false;
    if (!name_space) name_space = names().nobox;
    std::lock_guard<RecursiveWordLock> hold(deferred_lock());
    const auto &list = deferred_classes();
    return std::any_of(list.begin(), list.end(),
                       [&](const DeferredClass &d) { return d.ns == name_space && d.name == name; });
}

void class_deferred_withdraw(void (*make)(void))
{
    if (!make || !g_any_deferred.load(std::memory_order_acquire)) return;
    std::lock_guard<RecursiveWordLock> hold(deferred_lock());
    drop_pending(deferred_classes(), [&](const DeferredClass &d) { return d.make == make; });
}

namespace {

// The makers opened once already (never forgotten: a class made stays made).
std::vector<void (*)(void)> &opened_makers()
{
    static auto *list = new std::vector<void (*)(void)>;
    return *list;
}

}  // namespace

DeferredMaker::DeferredMaker(void (*make)(void))
{
    // Held until the maker is done, so that a maker started on two threads runs once
    // and the second caller finds its classes made.
    deferred_lock().lock();
    auto &opened = opened_makers();
    if (!make || std::find(opened.begin(), opened.end(), make) != opened.end()) return;
    try {
        opened.push_back(make);
        t_making_deferred.push_back(make);
    } catch (...) {
        deferred_lock().unlock();
        throw;
    }
    first_ = true;
    class_deferred_withdraw(make);
}

DeferredMaker::~DeferredMaker()
{
    if (first_) t_making_deferred.pop_back();
    deferred_lock().unlock();
}

ruv_err class_register_record(symbol *name_space, ruvclass *c)
{
    if (!g_namespaces) return RUV_ERR_GENERIC;
    if (!c) return RUV_ERR_INVALID_PTR;
    return register_in(name_space ? name_space : names().nobox, c);
}

ruv_err class_alias(ruvclass *c, symbol *name)
{
    if (!c || !name) return RUV_ERR_INVALID_PTR;
    // The alias shares the source's method table: one still to be made is shared when
    // either first needs it.
    std::lock_guard<RecursiveWordLock> hold(g_pending_mutex);
    // An alias of an alias still waiting waits for the same class.
    ruvclass *source = c;
    if (auto waiting = g_alias_sources.find(c); waiting != g_alias_sources.end()) source = waiting->second;
    const bool waits = g_pending.count(source) != 0;
    ruvclass *copy = copy_record(c);
    if (!copy) return RUV_ERR_GENERIC;
    copy->name = name;
    copy->flags |= CLASS_FLAG_ALIAS;
    ruv_err err = register_in((c->flags & CLASS_FLAG_BOX) ? names().box : names().nobox, copy);
    if (err != RUV_ERR_NONE) {
        sysmem_freeptr(copy);
    } else if (waits) {
        g_alias_sources[copy] = source;
        g_pending_count.fetch_add(1, std::memory_order_release);
    }
    return err;
}

ruv_err class_copy(symbol *src_namespace, symbol *src_name, symbol *dst_namespace, symbol *dst_name)
{
    ruvclass *src = class_findbyname(src_namespace, src_name);
    if (!src) return RUV_ERR_GENERIC;
    class_methodobjects_ensure(src);
    ruvclass *copy = copy_record(src);
    if (!copy) return RUV_ERR_GENERIC;
    copy->flags = (copy->flags & ~(int64_t)CLASS_FLAG_BOX) | CLASS_FLAG_ALIAS;
    copy->name = dst_name ? dst_name : src_name;
    ruv_err err = class_register(dst_namespace ? dst_namespace : src_namespace, copy);
    if (src->flags & CLASS_FLAG_BOX) copy->flags |= CLASS_FLAG_BOX;
    if (err != RUV_ERR_NONE) sysmem_freeptr(copy);
    return err;
}

// ---- lookup by name -------------------------------------------------------------------------

namespace {

// What `look` finds; when it finds nothing, what it finds once the class still to be
// made that may answer to `name` is made.
template <typename Look>
ruvclass *look_or_make(symbol *name_space, symbol *name, bool casefree, Look look)
{
    if (ruvclass *c = look()) return c;
    return make_deferred(name_space ? name_space : names().nobox, name, casefree) ? look() : nullptr;
}

}  // namespace

ruvclass *class_getifloaded(symbol *name_space, symbol *name)
{
    if (!name) return nullptr;
    hashtab *t = namespace_table(name_space, false);
    if (!t) return nullptr;
    if (ruvclass *c = look_or_make(name_space, name, false, [&] { return lookup_in(t, name); })) return c;
    // A class answers to its name with a bundle's suffix as well.
    symbol *stripped = strip_bundle_suffix(name);
    if (!stripped) return nullptr;
    return look_or_make(name_space, stripped, false, [&] { return lookup_in(t, stripped); });
}

ruvclass *class_getifloaded_casefree(symbol *name_space, symbol *name)
{
    if (!name) return nullptr;
    hashtab *t = namespace_table(name_space, false);
    if (!t) return nullptr;
    auto by_name = [&]() -> ruvclass * {
        if (ruvclass *c = lookup_in(t, name)) return c;
        return find_casefree(t, name->name);
    };
    if (ruvclass *c = look_or_make(name_space, name, true, by_name)) return c;
    char buffer[MAX_PATH_CHARS];
    snprintf(buffer, sizeof buffer, "%s", name->name);
    long types[TYPELIST_SIZE];
    short count = 0;
    typelist_make(types, TYPELIST_EXTERNALS, &count);
    if (!fileformat_stripsuffix(buffer, types, count)) {
        size_t len = strlen(buffer), slen = strlen(BUNDLE_SUFFIX);
        if (len <= slen || strcasecmp(buffer + len - slen, BUNDLE_SUFFIX) != 0) return nullptr;
        buffer[len - slen] = 0;
    }
    auto by_text = [&]() -> ruvclass * {
        if (symbol *exact = lookupsym(buffer, nullptr))
            if (ruvclass *c = lookup_in(t, exact)) return c;
        return find_casefree(t, buffer);
    };
    // A class still to be made is matched by the probe's text only, so nothing is
    // interned for it.
    symbol probe{buffer, nullptr, nullptr};
    return look_or_make(name_space, &probe, true, by_text);
}

namespace {

ruvclass *find_or_load(symbol *ns, symbol *name, ruvclass *(*lookup)(symbol *, symbol *))
{
    if (!name) return nullptr;
    if (ruvclass *c = lookup(ns, name)) return c;
    const Names &n = names();
    if ((!ns || ns == n.box) && (name == n.patcher || name == n.p || qnew_entry(name))) return nullptr;
    if (class_load(name) == 0) return lookup(ns, name);
    return nullptr;
}

}  // namespace

ruvclass *class_findbyname(symbol *name_space, symbol *name)
{
    return find_or_load(name_space, name, class_getifloaded);
}

ruvclass *class_findbyname_casefree(symbol *name_space, symbol *name)
{
    return find_or_load(name_space, name, class_getifloaded_casefree);
}

long class_load(symbol *name)
{
    if (!name) return -1;
    char file[MAX_PATH_CHARS];
    nametab_filename(file, name);
    long types[TYPELIST_SIZE];
    short count = 0;
    typelist_make(types, TYPELIST_PATCHERS | TYPELIST_EXTERNALS, &count);
    short path = 0;
    long type = 0;
    if (locatefile_extended(file, &path, &type, types, count) != 0) {
        // Not on the search path: one of the application's own bundles, or nothing.
        if (ruv_loader::own_bundle_path(file, &path) != 0) return -1;
        type = (long)FILETYPE_BUNDLE;
    }
    symbol *objectname = nullptr;
    nametab_objectname(file, &objectname);
    if (type == (long)FILETYPE_BUNDLE) return external_load(file, path, objectname);
    return -1;  // patcher files are opened by the patcher loader
}

// ---- names ------------------------------------------------------------------------------------

symbol *class_nameget(ruvclass *c)
{
    return c && c->name ? c->name : ps_;
}

symbol *class_namespace(ruvclass *c)
{
    auto *ns = static_cast<symbol *>(class_extra_lookup(c, names().namespace_));
    return ns ? ns : ps_;
}

// ---- method lookup -------------------------------------------------------------------------------

// The same lookup as the message path's (kernel/objects/dispatch_internal.h).
messlist *class_fastmess(ruvclass *c, symbol *selector)
{
    return c ? ruv_dispatch_internal::fastmess(c, selector) : nullptr;
}

messlist *class_mess(ruvclass *c, symbol *selector)
{
    if (!c || !c->mlist) return &g_mess_nonmethod;
    if (selector == names().free) return &g_mess_free;
    return class_fastmess(c, selector);
}

method class_method(ruvclass *c, symbol *selector)
{
    if (c && selector == names().free) return reinterpret_cast<method>(object_free);
    // Only the function is asked for, which the method list holds as its method object
    // would: a class whose method objects are still to be made is not made to make them
    // (start-up asks many classes for a function or two).
    messlist *m = nullptr;
    if (c)
        m = ruv_dispatch_internal::method_table(c) ? class_fastmess(c, selector)
                                                   : ruv_dispatch_internal::scan_list(c, selector);
    return m && m->fn ? m->fn : reinterpret_cast<method>(method_false);
}

object *class_getmethod_object(ruvclass *c, symbol *selector)
{
    if (!c || !selector) return nullptr;
    hashtab *t = __atomic_load_n(&c->methodobjects, __ATOMIC_ACQUIRE);
    if (!t) t = static_cast<hashtab *>(class_extra_lookup(c, names().methods));
    void *mo = nullptr;
    if (!t || hashtab_lookup(t, selector, &mo) != RUV_ERR_NONE) return nullptr;
    return static_cast<object *>(mo);
}

// ---- extras --------------------------------------------------------------------------------------

ruv_err class_extra_storeflags(ruvclass *c, symbol *key, object *value, long flags)
{
    if (!c || !key) return RUV_ERR_INVALID_PTR;
    if (!c->extras) {
        // A class keeps a handful of extras (its name space, its method objects, a few
        // tables of its own): a small table serves them, and every class has one.
        constexpr long kExtrasSlots = 13;
        c->extras = hashtab_new(kExtrasSlots);
        if (!c->extras) return RUV_ERR_GENERIC;
    }
    sticky_changed(c, key);
    const ruv_err r = hashtab_storeflags(c->extras, key, value, flags);
    // A class's table of method objects answers its messages.
    if (key == names().methods) ruv_answers::changed();
    return r == RUV_ERR_NONE ? RUV_ERR_NONE : RUV_ERR_GENERIC;
}

ruv_err class_extra_store(ruvclass *c, symbol *key, object *value)
{
    return class_extra_storeflags(c, key, value, 0);
}

void *class_extra_lookup(ruvclass *c, symbol *key)
{
    if (c && key == names().methods) class_methodobjects_ensure(c);
    return stored_extra(c, key);
}

// ---- method objects made on first look-up ----------------------------------------------------

void class_methodobjects_ensure(ruvclass *c)
{
    if (!c || g_pending_count.load(std::memory_order_acquire) == 0) return;
    std::lock_guard<RecursiveWordLock> lock(g_pending_mutex);
    make_pending(c);
}

ruv_err class_method_addattr_parse(ruvclass *c, symbol *selector, const char *name, symbol *type, long flags,
                                   const char *text)
{
    if (!c || !selector || !name) return RUV_ERR_INVALID_PTR;
    {
        std::lock_guard<RecursiveWordLock> lock(g_pending_mutex);
        auto it = g_pending.find(c);
        if (it != g_pending.end()) {
            it->second.attrs.push_back(
                {selector, name, type, flags, text ? text : "", text != nullptr, false, {}});
            return RUV_ERR_NONE;
        }
    }
    object *mo = class_getmethod_object(c, selector);
    if (!mo) return RUV_ERR_GENERIC;
    return object_addattr_parse(mo, name, type, flags, text);
}

ruv_err class_method_setattr_atoms(ruvclass *c, symbol *selector, const char *name, symbol *type, long flags,
                                   long count, const atom *values)
{
    if (!c || !selector || !name || count < 0 || (count > 0 && !values)) return RUV_ERR_INVALID_PTR;
    PendingAttr a{selector, name, type, flags, {}, false, true, std::vector<atom>(values, values + count)};
    {
        std::lock_guard<RecursiveWordLock> lock(g_pending_mutex);
        auto it = g_pending.find(c);
        if (it != g_pending.end()) {
            it->second.attrs.push_back(std::move(a));
            return RUV_ERR_NONE;
        }
    }
    object *mo = class_getmethod_object(c, selector);
    if (!mo) return RUV_ERR_GENERIC;
    set_method_attr(mo, a);
    return RUV_ERR_NONE;
}

ruv_err class_sticky(ruvclass *c, symbol *kind, symbol *name, object *value)
{
    if (!c || !kind || !name) return RUV_ERR_INVALID_PTR;
    hashtab *t = extra_table(c, kind, true, 0, true);
    if (!t) return RUV_ERR_GENERIC;
    sticky_changed(c, kind);
    return hashtab_store(t, name, value) == RUV_ERR_NONE ? RUV_ERR_NONE : RUV_ERR_GENERIC;
}

ruv_err class_sticky_clear(ruvclass *c, symbol *kind, symbol *name)
{
    hashtab *t = c && kind ? extra_table(c, kind, false) : nullptr;
    if (!t) return RUV_ERR_GENERIC;
    sticky_changed(c, kind);
    if (!name || name == names().all) return hashtab_delete(c->extras, kind);
    return hashtab_delete(t, name);
}

ruv_err class_addadornment(ruvclass *c, object *adornment)
{
    if (!c || object_isnogood(adornment)) return RUV_ERR_INVALID_PTR;
    hashtab *t = extra_table(c, names().adornments, true);
    if (!t) return RUV_ERR_INVALID_PTR;
    return hashtab_store(t, object_classname(adornment), adornment) == RUV_ERR_NONE ? RUV_ERR_NONE
                                                                                    : RUV_ERR_INVALID_PTR;
}

void *class_adornment_get(ruvclass *c, symbol *kind)
{
    hashtab *t = c ? extra_table(c, names().adornments, false) : nullptr;
    void *v = nullptr;
    if (t) hashtab_lookup(t, kind, &v);
    return v;
}

ruv_err class_addtypedwrapper(ruvclass *c, method m, const char *name, ...)
{
    if (!c || !name) return RUV_ERR_INVALID_PTR;
    auto *entry = static_cast<messlist *>(sysmem_newptrclear(sizeof(messlist)));
    if (!entry) return RUV_ERR_INVALID_PTR;
    entry->sel = gensym(name);
    entry->fn = m;
    va_list ap;
    va_start(ap, name);
    read_types(ap, entry->types, CLASS_METHOD_MAXTYPES, nullptr);
    va_end(ap);
    hashtab *t = extra_table(c, names().typedwrapper, true);
    if (!t || hashtab_storeflags(t, entry->sel, entry, ELEMENT_MEMORY) != RUV_ERR_NONE) {
        sysmem_freeptr(entry);
        return RUV_ERR_INVALID_PTR;
    }
    return RUV_ERR_NONE;
}

messlist *class_typedwrapper_get(ruvclass *c, symbol *selector)
{
    hashtab *t = c ? extra_table(c, names().typedwrapper, false) : nullptr;
    void *v = nullptr;
    if (t) hashtab_lookup(t, selector, &v);
    return static_cast<messlist *>(v);
}

messlist *object_typedwrapper_get(object *x, symbol *selector)
{
    ruvclass *c = object_class(x);
    if (!c) return nullptr;
    if (c->flags & CLASS_FLAG_OBJECT_METHODS) {
        object *own = nullptr;
        object_obex_lookup(x, names().typedwrapper, &own);
        void *v = nullptr;
        if (own && hashtab_lookup(reinterpret_cast<hashtab *>(own), selector, &v) == RUV_ERR_NONE && v)
            return static_cast<messlist *>(v);
    }
    return class_typedwrapper_get(c, selector);
}

object *class_attr_get(ruvclass *c, symbol *name)
{
    void *v = nullptr;
    if (c && c->attributes && name) hashtab_lookup(c->attributes, name, &v);
    return static_cast<object *>(v);
}

namespace {

void *dumpout_unavailable(object *x, symbol *s, long, atom *)
{
    object_error(x, "%s: attribute messages need the attribute layer", s ? s->name : "");
    return nullptr;
}

}  // namespace

ruv_err class_dumpout_wrap(ruvclass *c)
{
    if (!c) return RUV_ERR_INVALID_PTR;
    if (!c->attributes || hashtab_getsize(c->attributes) == 0) return RUV_ERR_GENERIC;
    static symbol *s_usercanget = gensym("usercanget");
    method fn = object_attr_dumpout ? reinterpret_cast<method>(object_attr_dumpout)
                                    : reinterpret_cast<method>(dumpout_unavailable);
    for_each_value(c->attributes, [&](symbol *name, void *attribute) {
        if (!name || object_isnogood(attribute) || !object_method(attribute, s_usercanget)) return;
        std::string selector = std::string("get") + name->name;
        class_addmethod(c, fn, selector.c_str(), atomtype_gimme, 0);
    });
    return RUV_ERR_NONE;
}

// ---- file path ------------------------------------------------------------------------------------

ruv_err class_setpath(ruvclass *c, short path)
{
    if (!c) return RUV_ERR_GENERIC;
    return class_extra_storeflags(c, names().filevolume,
                                  reinterpret_cast<object *>(static_cast<intptr_t>(path)), ELEMENT_PLAIN);
}

short class_getpath(ruvclass *c)
{
    return static_cast<short>(reinterpret_cast<intptr_t>(class_extra_lookup(c, names().filevolume)));
}

long class_isexternal(ruvclass *c)
{
    return class_getpath(c) != 0;
}

long classname_isexternal(symbol *name)
{
    return class_isexternal(class_getifloaded(names().box, name));
}

// ---- small accessors ---------------------------------------------------------------------------------

namespace {

long has_flag(ruvclass *c, int64_t flag)
{
    return c && (c->flags & flag);
}

void set_flag(ruvclass *c, int64_t flag, long on)
{
    if (!c) return;
    if (on)
        c->flags |= flag;
    else
        c->flags &= ~flag;
}

}  // namespace

long class_obexoffset_get(ruvclass *c)
{
    return c ? c->obexoffset : 0;
}

void class_obexoffset_set(ruvclass *c, long offset)
{
    if (c) c->obexoffset = offset;
}

long class_is_box(ruvclass *c)
{
    return has_flag(c, CLASS_FLAG_BOX);
}

long class_is_ui(ruvclass *c)
{
    return has_flag(c, CLASS_FLAG_UI);
}

void class_set_ui(ruvclass *c, long on)
{
    set_flag(c, CLASS_FLAG_UI, on);
}

long class_is_multitouch(ruvclass *c)
{
    return has_flag(c, CLASS_FLAG_MULTITOUCH);
}

void class_set_multitouch(ruvclass *c, long on)
{
    set_flag(c, CLASS_FLAG_MULTITOUCH, on);
}

long class_clonable(ruvclass *c)
{
    return c && class_method(c, names().object_clone) != reinterpret_cast<method>(method_false);
}

long object_clonable(object *x)
{
    return class_clonable(object_class(x));
}
