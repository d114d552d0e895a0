// How a parameter object comes to be for its owner, is filled from saved attributes,
// class defaults and initial information, registers under a unique long name with
// the registry of its hub holder, takes over an orphan left at the same box path,
// becomes an orphan itself when its owner goes, and follows parameter mode.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/objects/object_registry.h"
#include "kernel/sched/thread_scratch.h"
#include "params/param_internal.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/fontmap.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/patcher_context.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "ruv/undomanager.h"

namespace params {

// A null client or x makes this a no-op, so callers can hand in the result of a look-up without
// testing it.
void attach(void *client, void *x)
{
    if (client && x) object_attach_byptr_register(client, x, syms().nobox);
}

// Null for a null owner, and also when the owner has no patcher entry, since a failed look-up
// leaves the initial null in place.
object *owner_patcher(object *owner)
{
    object *patcher = nullptr;
    if (owner) object_obex_lookup(owner, syms().pP, &patcher);
    return patcher;
}

// The box of an object box's object is its "#B"; a box class with a face is its own box.
object *owner_box(object *owner)
{
    object *box = nullptr;
    if (!owner) return nullptr;
    if (object_obex_lookup(owner, syms().pB, &box) == RUV_ERR_NONE && box) return box;
    ruvclass *c = object_class(owner);
    return c && class_is_box(c) && class_is_ui(c) ? owner : nullptr;
}

// Passes only a live object whose class is "jpatcher"; anything else gives null before the cast is
// made. Callers read null as "no registry and no hub to be had".
object *hubholder_of(object *patcher)
{
    if (!patcher || object_isnogood(patcher)) return nullptr;
    if (object_classname(patcher) != gensym("jpatcher")) return nullptr;
    return reinterpret_cast<object *>(jpatcher_get_hubholder(reinterpret_cast<jpatcher *>(patcher)));
}

// The name is built from the holder's address, so one holder yields the same symbol each time and
// two live holders never share one. That symbol does double duty: the table of long names is
// registered under it, and its thing field points to the reverse table.
symbol *registry_name(object *holder)
{
    if (!holder) return syms().empty;
    char name[64];
    snprintf(name, sizeof name, "__parameter_%p", static_cast<void *>(holder));
    return gensym(name);
}

// The table from long name to parameter object. Its counterpart, from parameter object to long
// name, comes from reverse_of.
hashtab *registry_of(object *holder)
{
    if (!holder) return nullptr;
    return static_cast<hashtab *>(object_findregistered(syms().parameter_ns, registry_name(holder)));
}

hashtab *reverse_of(object *holder)
{
    return holder ? static_cast<hashtab *>(registry_name(holder)->thing) : nullptr;
}

// The reverse table keys parameter objects by their address as a symbol.
static symbol *ptr_key(ParamObject *p)
{
    char key[32];
    snprintf(key, sizeof key, "%p", static_cast<void *>(p));
    return gensym(key);
}

// Unlike registry_of, this goes by the registry name the parameter recorded, not by a holder. It
// therefore still finds the right tables after toppatcher has been cleared, and finds none once
// regname is the empty symbol.
static hashtab *names_table(ParamObject *p)
{
    if (!p->regname || p->regname == syms().empty) return nullptr;
    return static_cast<hashtab *>(object_findregistered(syms().parameter_ns, p->regname));
}
static hashtab *reverse_table(ParamObject *p)
{
    if (!p->regname || p->regname == syms().empty) return nullptr;
    return static_cast<hashtab *>(p->regname->thing);
}

// A null table or name counts as "not registered", so callers need not test whether the registry
// exists.
static ParamObject *registered(hashtab *names, symbol *name)
{
    void *v = nullptr;
    if (!names || !name || hashtab_lookup(names, name, &v) != RUV_ERR_NONE) return nullptr;
    return static_cast<ParamObject *>(v);
}

// Removes the object's entries from both tables.
static void unregister_names(ParamObject *p)
{
    hashtab *names = names_table(p);
    hashtab *reverse = reverse_table(p);
    // The reverse table knows the name the object was really stored under, which differs from
    // p->longname when that field was changed first. An entry in the name table goes only if it
    // still points to p, because another parameter may have taken the name since.
    if (reverse) {
        symbol *name = nullptr;
        if (hashtab_lookupsym(reverse, ptr_key(p), &name) == RUV_ERR_NONE && name && names &&
            registered(names, name) == p)
            hashtab_chuckkey(names, name);
        hashtab_chuckkey(reverse, ptr_key(p));
    }
    // Covers an entry under the current long name that the reverse table did not lead to, with the
    // same test that it still belongs to p.
    if (names && p->longname && registered(names, p->longname) == p) hashtab_chuckkey(names, p->longname);
}

void drop_from_registry(ParamObject *p)
{
    // The entries must go first: both tables are found through regname, so clearing it earlier
    // would leave them unreachable and the entries behind.
    unregister_names(p);
    p->regname = syms().empty;
}

// Prefers the top patcher the parameter registered with and falls back to the owner's patcher.
// Only a hub that was found is cached; after a miss the next call searches again, so a hub that
// appears later is picked up. Whoever moves or orphans the parameter has to reset the cache.
object *hub_of(ParamObject *p)
{
    if (p->has_cached_hub && p->cached_hub) return p->cached_hub;
    object *holder = p->toppatcher ? hubholder_of(p->toppatcher) : nullptr;
    if (!holder && p->owner) holder = hubholder_of(owner_patcher(p->owner));
    object *hub = holder ? parameter_get_hub_for_patcher(holder, 0) : nullptr;
    p->cached_hub = hub;
    p->has_cached_hub = hub != nullptr;
    return hub;
}

// Gives the empty symbol, not null, when there is no owner, no box or no path. It needs p->owner,
// so it must be asked before the owner is cleared.
symbol *param_object_get_boxpath(ParamObject *p)
{
    if (!p->owner) return syms().empty;
    object *box = owner_box(p->owner);
    symbol *path = box ? jbox_get_boxpath(reinterpret_cast<jbox *>(box)) : nullptr;
    return path ? path : syms().empty;
}

void param_free_cached(ParamObject *p)
{
    // The cached value owns the dictionaries that fixing its atoms cloned.
    for (long i = 0; p->cached && i < p->cachedcount; ++i)
        if (atomisdictionary(p->cached + i)) object_free(atom_getobj(p->cached + i));
    sysmem_freeptr(p->cached);
    // Pointer and count are reset together, so a second call finds nothing left to free.
    p->cached = nullptr;
    p->cachedcount = 0;
}

// Turns an atom into one that can outlive its source: plain atoms are copied, a string object
// becomes a symbol, a dictionary becomes a clone that dst then owns, and another kind of object
// becomes the empty symbol. With freeit the source string or dictionary is freed once converted.
// src and dst may be the same atom, as param_object_bogusify uses it, because the object is read
// before dst is written.
void param_atom_fix_objects(const atom *src, atom *dst, bool freeit)
{
    if (atom_gettype(src) != atomtype_obj) {
        *dst = *src;
        return;
    }
    auto *o = static_cast<object *>(atom_getobj(src));
    if (atomisstring(src)) {
        const char *text = string_getptr(reinterpret_cast<string *>(o));
        atom_setsym(dst, gensym(text ? text : ""));
        if (freeit) object_free(o);
    } else if (atomisdictionary(src)) {
        atom_setobj(dst, dictionary_clone(reinterpret_cast<dictionary *>(o)));
        if (freeit) object_free(o);
    } else {
        atom_setsym(dst, syms().empty);
    }
}

static bool document_loading()
{
    return eventcontext_findtype(EVENTCONTEXT_CLASS_LOADING) != nullptr;
}

static void touch(ParamObject *p, const char *name)
{
    object_attr_touch(p, A(name));
}

// ---- making the parameter object ----

// The box dictionary being read, when one is.
static dictionary *box_dictionary()
{
    // The symbol's thing is a bare pointer, so it is checked to be a live object and then to be a
    // dictionary before use. The second test works on atoms, hence the temporary one.
    auto *d = static_cast<object *>(syms().pD->thing);
    if (!d || object_isnogood(d)) return nullptr;
    atom a;
    atom_setobj(&a, d);
    return atomisdictionary(&a) ? reinterpret_cast<dictionary *>(d) : nullptr;
}

// The saved "valueof" settings, taken out of where the box reader kept them.
static dictionary *saved_attributes(object *owner)
{
    // Looks at the owner first, then at its box, and only then at the dictionary being read.
    // Whichever answers, the caller owns the result and has to free it.
    for (object *holder : {owner, owner_box(owner)}) {
        if (!holder) continue;
        object *saa = nullptr;
        if (object_obex_lookup(holder, syms().saved_attribute_attributes, &saa) != RUV_ERR_NONE || !saa) continue;
        object *sub = nullptr;
        auto *d = reinterpret_cast<dictionary *>(saa);
        if (dictionary_getdictionary(d, syms().valueof, &sub) == RUV_ERR_NONE && sub) {
            // Chucked, not deleted: the entry leaves its holder while the dictionary itself lives
            // on and passes to the caller. Taking it out also means that the settings are used
            // only once.
            dictionary_chuckentry(d, syms().valueof);
            return reinterpret_cast<dictionary *>(sub);
        }
    }
    // Here the settings stay where they are and a clone is returned, so that the caller can strip
    // and free its copy without changing the box dictionary.
    if (dictionary *boxd = box_dictionary()) {
        object *saa = nullptr, *sub = nullptr;
        if (dictionary_getdictionary(boxd, syms().saved_attribute_attributes, &saa) == RUV_ERR_NONE && saa &&
            dictionary_getdictionary(reinterpret_cast<dictionary *>(saa), syms().valueof, &sub) == RUV_ERR_NONE &&
            sub)
            return dictionary_clone(reinterpret_cast<dictionary *>(sub));
    }
    return nullptr;
}

// Applies one setting ahead of the others. A key that is absent, or that cannot be read as atoms,
// leaves both the parameter and the dictionary as they were.
static void apply_entry(ParamObject *p, dictionary *d, symbol *key)
{
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, key, &ac, &av) != RUV_ERR_NONE) return;
    std::vector<atom> copy(av, av + ac);
    object_attr_setvalueof(p, key, ac, copy.data());
    // The entry goes once applied, so the general pass over the remaining keys in make_parameter
    // does not set it a second time.
    dictionary_deleteentry(d, key);
}

namespace {

// Counts the changes of owners' "_parameter" entries (from 1): the parameters an
// owner was last found to have are kept per thread until it moves.
std::atomic<uint64_t> g_links{1};

// A remembered answer of object_parameter_getparameter. The field at holds the value of g_links
// when the look-up began; the count starts at 1 and only grows, so a link with at 0 cannot match.
// Both pointers are plain and keep nothing alive, which is why a hit is checked again before it is
// used.
struct Link {
    object *owner;
    object *param;
    uint64_t at;
};
// Direct-mapped by the owner's address: a thread that sets the values of a few hundred
// widgets in turn (a scheduler sending to each) finds each one's parameter here. The
// table is made on the thread's first look-up: most threads never set a parameter.
constexpr unsigned kLinks = 1024;

Link &link_slot(object *owner)
{
    const auto a = reinterpret_cast<uintptr_t>(owner);
    // The low four address bits are dropped and higher ones mixed in; the mask needs kLinks to be
    // a power of two. Owner 0x12340 gives 0x1234 ^ 0x4 = 0x1230, slot 0x230 or 560, and an owner
    // at 0x12350 gets slot 561. Two owners that share a slot merely replace each other's link.
    return ruv_thread::scratch<Link, Link, kLinks>()[((a >> 4) ^ (a >> 14)) & (kLinks - 1)];
}

}  // namespace

void parameter_links_changed()
{
    // One step of the count makes the links of all threads stale at once, without reaching into
    // another thread's table.
    g_links.fetch_add(1, std::memory_order_acq_rel);
}

// Creates the parameter and fills it from one dictionary of settings: the saved ones, else the
// class prototype, else an empty one. Initial information then adds only what is missing. Type and
// range are applied first, the rest in dictionary order, and a type is chosen at the end if none
// was given. The long name is not yet unique here; param_object_loadfn sees to that when it
// registers the object.
static ParamObject *make_parameter(object *owner)
{
    auto *p = static_cast<ParamObject *>(object_new(syms().nobox, syms().param_object, owner));
    if (!p) return nullptr;
    ruvclass *c = object_class(owner);
    // The parameter listens to its owner to learn of value changes and of its end; see
    // param_object_notify_entry. An owner that is not its own box has a separate box object, which
    // is listened to as well.
    attach(p, owner);
    if (class_is_box(c) && !class_is_ui(c))
        if (object *box = owner_box(owner)) attach(p, box);
    p->enabled = 1;
    object_obex_storeflags(owner, syms()._parameter, O(p), ELEMENT_PLAIN);
    // Comes after the store, so a link kept from before the new entry no longer matches.
    parameter_links_changed();
    if (scheduler *s = scheduler_fromobject(owner))
        object_obex_storeflags(p, syms().pS, reinterpret_cast<object *>(s), ELEMENT_PLAIN);

    dictionary *d = saved_attributes(owner);
    if (d) {
        long ac = 0;
        atom *av = nullptr;
        // A saved speed limit of integer 0 is turned into 1.0. The test is on the atom's type as
        // well as its value: a float 0.0 is left alone and stays 0.0.
        if (dictionary_getatoms(d, A("parameter_speedlim"), &ac, &av) == RUV_ERR_NONE && ac == 1 &&
            atom_gettype(av) == atomtype_long && atom_getlong(av) == 0) {
            dictionary_deleteentry(d, A("parameter_speedlim"));
            dictionary_appendfloat(d, A("parameter_speedlim"), 1.0);
        }
    }
    if (!d) {
        // The prototype belongs to the class and serves its other objects too, so it is cloned:
        // the code below deletes entries from d and finally frees it.
        dictionary *proto = dictionary_prototypefromclass(c);
        object *sub = nullptr;
        if (proto && dictionary_getdictionary(proto, syms().parameter_prototype, &sub) == RUV_ERR_NONE && sub)
            d = dictionary_clone(reinterpret_cast<dictionary *>(sub));
    }
    if (!d) d = dictionary_new();
    object *init = nullptr;
    // Information left by object_parameter_init_flags. Only keys that d lacks are copied, so a
    // saved parameter_type wins over the one the owner's class asked for. The entry is chucked
    // before the dictionary is freed, so the owner is not left with a dangling pointer.
    if (object_obex_lookup(owner, syms()._parameter_initinfo, &init) == RUV_ERR_NONE && init) {
        dictionary_copyunique(d, reinterpret_cast<dictionary *>(init));
        object_obex_chuck(owner, syms()._parameter_initinfo);
        object_free(init);
    }
    // Must be read before the loop below, which deletes the parameter_type entry as it applies it.
    const bool typed = dictionary_hasentry(d, A("parameter_type"));
    for (const char *key : {"parameter_type_enable", "parameter_type", "parameter_mmin", "parameter_mmax"})
        if (dictionary_hasentry(d, A(key))) apply_entry(p, d, A(key));
    // An owner with a range attribute of its own overrides the range taken from the dictionary,
    // provided parameter_hasminmax is on and at least two atoms come back. While mapping is under
    // way, an owner without a given type has that flag switched on first, which also steers the
    // choice of type at the end.
    if (object_attr_get(owner, syms().parameter_minmax)) {
        if (!typed && object_parameter_enable_inmapping())
            object_attr_setlong(owner, syms().parameter_hasminmax, 1);
        if (object_attr_getlong(owner, syms().parameter_hasminmax)) {
            long ac = 0;
            atom *av = nullptr;
            if (object_attr_getvalueof(owner, syms().parameter_minmax, &ac, &av) == RUV_ERR_NONE && ac >= 2) {
                p->mmin = atom_getfloat(av);
                p->mmax = atom_getfloat(av + 1);
            }
            sysmem_freeptr(av);
            if (p->type == PARAM_TYPE_ENUM) mappable_items_to_enum(owner, p);
        }
    }
    // Written straight into the field and removed from d, so the name does not pass through the
    // attribute's setter before the object is registered.
    symbol *ln = nullptr;
    if (dictionary_getsym(d, A("parameter_longname"), &ln) == RUV_ERR_NONE && ln) {
        p->longname = ln;
        dictionary_deleteentry(d, A("parameter_longname"));
    }
    for (const char *key : {"parameter_linknames", "parameter_initial_enable"})
        if (dictionary_hasentry(d, A(key))) apply_entry(p, d, A(key));
    long n = 0;
    symbol **keys = nullptr;
    // Whatever is left goes through the attribute setters in the dictionary's order. A key the
    // parameter object has no attribute for is skipped and disappears with d.
    if (dictionary_getkeys_ordered(d, &n, &keys) == RUV_ERR_NONE && keys) {
        for (long i = 0; i < n; ++i)
            if (object_attr_get(p, keys[i])) {
                long ac = 0;
                atom *av = nullptr;
                if (dictionary_getatoms(d, keys[i], &ac, &av) == RUV_ERR_NONE) {
                    std::vector<atom> copy(av, av + ac);
                    object_attr_setvalueof(p, keys[i], ac, copy.data());
                }
            }
        dictionary_freekeys(d, n, keys);
    }
    object_free(d);
    // No source named a type. An owner of a parameter class with a range becomes a float
    // parameter, and any other owner a blob; a class without the parameter_hasminmax attribute
    // counts as having no range.
    if (!typed) {
        const bool valueclass = (c->flags & CLASS_FLAG_PARAMETER) != 0;
        const bool minmax = object_attr_get(owner, syms().parameter_hasminmax) &&
                            object_attr_getlong(owner, syms().parameter_hasminmax);
        atom a;
        atom_setlong(&a, valueclass && minmax ? PARAM_TYPE_FLOAT : PARAM_TYPE_BLOB);
        object_attr_setvalueof(p, A("parameter_type"), 1, &a);
    }
    return p;
}

// ---- registration ----

namespace {

// The outcome of a search for a name. An orphan set here has already been taken out of the tables
// but is still alive: the caller passes its place on to the new parameter and then frees it.
struct NameChoice {
    symbol *name = nullptr;
    ParamObject *orphan = nullptr;
    bool done = false;  // the object already holds the name
};

// States 2 and 3 are the ones param_object_bogusify assigns when an owner goes. State 1 belongs to
// a parameter that was switched off but still has its owner, so its name may not be taken over.
bool is_orphan(ParamObject *q)
{
    return q && (q->bogus == 2 || q->bogus == 3);
}

void forget_orphan(ParamObject *orphan)
{
    unregister_names(orphan);
    orphan->regname = syms().empty;
}

// How many parameters the name table holds: the hub's list mirrors it and knows its
// size at once, where the table would count every slot.
long registered_count(ParamObject *p, hashtab *names)
{
    if (object *hub = hub_of(p); hub && is_hub(hub))
        if (HubSet *s = reinterpret_cast<Hub *>(hub)->sets->current()) return static_cast<long>(s->list.size());
    return hashtab_getsize(names);
}

// A free name base[n] by bisection, or the one this object or an orphan holds.
NameChoice unique_name(ParamObject *p, hashtab *names, symbol *wanted)
{
    NameChoice choice;
    ParamObject *holder = registered(names, wanted);
    if (!holder) {
        choice.name = wanted;
        return choice;
    }
    std::string base = wanted->name;
    // The number is cut off before a new one is added, so a taken gain[3] leads to another gain[n]
    // and not to gain[3][1].
    if (const size_t bracket = base.find('['); bracket != std::string::npos) base.resize(bracket);
    long lo = 1, hi = std::max<long>(2, registered_count(p, names) + 1);
    long mid = static_cast<long>((lo + hi) / 2.0 + 0.5);
    for (int guard = 0; guard < 4096; ++guard) {
        char text[2200];
        snprintf(text, sizeof text, "%s[%ld]", base.c_str(), mid);
        symbol *candidate = gensym(text);
        ParamObject *q = registered(names, candidate);
        if (!q) {
            hi = mid - 1;
            // A free number is accepted only when nothing lower remains to be tried; until then
            // the search goes on below it.
            if (lo >= mid) {
                choice.name = candidate;
                return choice;
            }
            mid = static_cast<long>((lo + hi) / 2.0 + 0.5);
        } else if (q == p) {
            choice.name = candidate;
            choice.done = true;
            return choice;
        } else if (is_orphan(q)) {
            // The orphan lets go of the name now, so that p can be stored under it; its settings
            // are not copied on this path.
            forget_orphan(q);
            choice.name = candidate;
            choice.orphan = q;
            return choice;
        } else {
            // Keeps the upper bound ahead of lo when the numbers taken run past the first
            // estimate. With lo and hi both 2 and numbers 2 and 3 taken, hi left at 2 would give
            // lo 4 and mid 3 again, and the search would stay there; raised to 4, it moves on to
            // number 4.
            hi = std::max(hi, lo + 1);
            lo = mid + 1;
            mid = static_cast<long>((lo + hi) / 2.0 + 0.5);
        }
    }
    choice.name = wanted;
    return choice;
}

bool readonly_below(object *patcher, object *holder)
{
    // Climbs from the owner's patcher and stops before the holder, whose own file does not count.
    // One patcher in between with a non-empty filepath is enough; an owner directly in the holder
    // is not read-only.
    for (object *q = patcher; q && q != holder; q = jpatcher_get_parentpatcher(q)) {
        symbol *fp = object_attr_getsym(q, syms().filepath);
        if (fp && fp != syms().empty && fp->name[0]) return true;
    }
    return false;
}

}  // namespace

void param_object_copy(ParamObject *src, ParamObject *dst);

// Registers p with its hub holder. It settles on a name, takes over an orphan if one holds that
// name, stores p in both tables, tells the hub, then applies the initial or remembered value, and
// notifies listeners last. It may be called again at any time: a parameter already registered with
// the same holder returns early, while one whose holder changed is registered anew.
void param_object_loadfn(ParamObject *p)
{
    // Kept because param_object_copy overwrites the short name with the orphan's, while the
    // parameter's own is to win further down.
    symbol *oldlong = p->longname, *oldshort = p->shortname;
    object *holder = p->owner ? hubholder_of(owner_patcher(p->owner)) : hubholder_of(p->toppatcher);
    // Outside a patcher with a hub holder nothing is changed, so a later call can still do the
    // whole job.
    if (!holder) return;
    if (p->bogus != 0 && !p->initialized) return;
    if (holder != p->toppatcher) {
        // The attachment moves along with the holder, since the parameter has to hear when the
        // patcher it depends on is freed.
        if (p->toppatcher) object_detach_byptr(p, p->toppatcher);
        attach(p, holder);
        p->toppatcher = holder;
    } else if (p->initialized) {
        return;
    }
    object *hub = parameter_get_hub_for_patcher(holder, 1);
    // A missing hub or table is reported but does not stop the set-up; the steps below test hub,
    // names and reverse before using them.
    if (!hub) cpost("missing phub in loadfn\n");
    p->cached_hub = hub;
    p->has_cached_hub = hub != nullptr;
    scheduler *s = hub ? static_cast<scheduler *>(object_method(hub, syms().getscheduler)) : nullptr;
    replace_speedclock(p, s);
    // Has to be set before the two look-ups that follow, as both find their table through it.
    p->regname = registry_name(holder);
    hashtab *names = names_table(p);
    hashtab *reverse = reverse_table(p);
    if (!names) cpost("missing htab in loadfn\n");
    if (!reverse) cpost("missing rtab in loadfn\n");

    symbol *cachedlong = nullptr, *cachedshort = nullptr;
    atom_long cachedorder = -1;
    atomarray *cachedvalue = nullptr;
    if (hub && p->owner) {
        // Asks the hub what it remembers for this box path: long name, short name, order and
        // value, in that position. Shorter answers are accepted, but the value is read only from
        // an answer of exactly four atoms.
        auto *answer = static_cast<atomarray *>(
            object_method(hub, syms().getcachedvalsforboxpath, param_object_get_boxpath(p)));
        if (answer) {
            long n = 0;
            atom *av = nullptr;
            atomarray_getatoms(answer, &n, &av);
            std::vector<atom> fixed(static_cast<size_t>(n));
            // Strings become symbols here so that the type tests below see names. The source
            // objects are not freed, as they still belong to the answer.
            for (long i = 0; i < n; ++i) param_atom_fix_objects(av + i, &fixed[i], false);
            if (n >= 1 && atom_gettype(&fixed[0]) == atomtype_sym) cachedlong = atom_getsym(&fixed[0]);
            if (n >= 2 && n <= 4 && atom_gettype(&fixed[1]) == atomtype_sym) cachedshort = atom_getsym(&fixed[1]);
            if (n >= 3 && n <= 4) cachedorder = atom_getlong(&fixed[2]);
            // Read from the raw atom: fixing turned the array in fixed[3] into the empty symbol.
            // It is duplicated because the answer is freed right after.
            if (n == 4 && atomisatomarray(av + 3))
                cachedvalue = atomarray_duplicate(static_cast<atomarray *>(atom_getobj(av + 3)));
            object_free(answer);
        }
    }
    bool renamed = false, shortchanged = false;
    symbol *name = nullptr;
    if (cachedlong && cachedlong != syms().empty) {
        // A box made again where a parameter was takes that parameter's name.
        name = cachedlong;
    } else if (!p->longname || p->longname == syms().empty) {
        // Without a remembered or given name, the box's scripting name is used, then a unique box
        // name made from the owner's class name, and finally "parameter".
        object *box = p->owner ? owner_box(p->owner) : nullptr;
        symbol *varname = box ? jbox_get_varname(box) : nullptr;
        if (varname && varname != syms().empty) name = varname;
        else
            name = jpatcher_uniqueboxname(reinterpret_cast<jpatcher *>(holder),
                                          p->owner ? object_classname(p->owner) : gensym("parameter"));
        if (!name) name = gensym("parameter");
        p->longname = name;
        renamed = true;
    } else {
        name = p->longname;
    }

    ParamObject *orphan = nullptr;
    // Three cases follow. If p holds the name already, there is nothing to register; if an orphan
    // holds it, p takes its place; otherwise a free or numbered name is sought.
    ParamObject *holderof = registered(names, name);
    NameChoice choice;
    if (holderof == p) {
        p->initialized = 1;
        if (cachedvalue) object_free(cachedvalue);
        return;
    }
    if (is_orphan(holderof)) {
        unregister_names(p);
        // An orphan in state 2 passes on its settings, one in state 3 only its name. The copy is
        // made while the orphan is still intact, before it is taken out of the tables.
        if (holderof->bogus == 2) param_object_copy(holderof, p);
        p->bogus = 0;
        forget_orphan(holderof);
        p->regname = registry_name(holder);
        object_obex_storeflags(p->owner, syms()._parameter, O(p), ELEMENT_PLAIN);
        parameter_links_changed();
        orphan = holderof;
        choice.name = name;
    } else {
        choice = unique_name(p, names, name);
        if (choice.done) {
            if (p->longname != choice.name) {
                // p was already registered under a numbered form, so only the field is brought in
                // line and listeners are told if it really changed.
                p->longname = choice.name;
                touch(p, "parameter_longname");
            }
            p->initialized = 1;
            if (cachedvalue) object_free(cachedvalue);
            return;
        }
        orphan = choice.orphan;
        unregister_names(p);
        p->regname = registry_name(holder);
    }
    if (choice.name != p->longname) {
        object *old = nullptr;
        symbol *oldname = nullptr;
        // Remembers the name held before the first change until the rename notice at the end is
        // sent. If one is already remembered and still registered to p, that entry is removed, or
        // p would be found under two names.
        if (object_obex_lookupsym(p, syms().old_longname, &oldname) != RUV_ERR_NONE || !oldname) {
            object_obex_storesym(p, syms().old_longname, p->longname);
        } else if (registered(names, oldname) == p) {
            hashtab_chuckkey(names, oldname);
        }
        (void)old;
        p->longname = choice.name;
        renamed = true;
    }
    // The remembered short name comes first, then the one p had before an orphan's settings were
    // copied in. With neither, the orphan's stays, and an empty one is replaced by the long name.
    symbol *wantshort = cachedshort ? cachedshort : oldshort;
    if (wantshort != p->shortname && wantshort) {
        p->shortname = wantshort;
        shortchanged = true;
    }
    if (!p->shortname || p->shortname == syms().empty) {
        p->shortname = p->longname;
        shortchanged = true;
    }
    // The starting value of -1 stands for "nothing remembered", so order 0 is still applied.
    if (cachedorder >= 0) p->order = cachedorder;
    p->readonly = readonly_below(owner_patcher(p->owner), holder) ? 1 : 0;
    // The two tables must agree: unregister_names relies on the reverse entry to find the name
    // under which p was stored.
    if (names) hashtab_store(names, p->longname, p);
    if (reverse) hashtab_storesym(reverse, ptr_key(p), p->longname);
    // Both objects are still alive at this point, as the hub needs them both to put p in the
    // orphan's place; the orphan is freed only further down.
    if (orphan && hub) object_method(hub, syms().substitute_curdata, orphan, p);
    p->initialized = 1;
    // Settings copied from an orphan bring another range and step count but not its current value,
    // so p's own value is fitted to them here.
    write_current(p);
    if (p->initial && p->initial_enable && !object_parameter_is_in_ruvtilde(p->owner)) {
        const bool vell = object_parameter_is_in_Vell(p->owner) != 0;
        const bool gathered = hub && object_method(hub, syms().has_gathered);
        // Outside Vell the initial value is applied without further conditions. Inside, it is held
        // back for an automated parameter, and otherwise needs a hub that has gathered or a
        // parameter whose invisible setting is 2.
        if (!vell || (!is_automated(p) && (gathered || p->invisible == 2))) {
            long n = 0;
            atom *av = nullptr;
            atomarray_getatoms(p->initial, &n, &av);
            std::vector<atom> copy(av, av + n);
            // The guard lives to the end of this block, so the set below runs inside its context.
            // State 0 with notification gives the variant 0x900 | 0x10000000 = 0x10000900.
            SettingState st(p, 0, true);
            object_attr_setvalueof(p, A("parameter_maxval"), n, copy.data());
        }
    }
    // Comes after the initial value on purpose: a value remembered for this box replaces it.
    if (cachedvalue) {
        long n = 0;
        atom *av = nullptr;
        atomarray_getatoms(cachedvalue, &n, &av);
        std::vector<atom> copy(av, av + n);
        object_attr_setvalueof(p, A("parameter_maxval"), n, copy.data());
        object_free(cachedvalue);
    }
    if (orphan) object_free(orphan);
    // Listeners are told last, when names, tables, hub and value are all in place. The old name is
    // taken out before the rename notice, so a later rename starts with a fresh one.
    if (renamed) {
        touch(p, "parameter_longname");
        symbol *oldname = nullptr;
        if (object_obex_lookupsym(p, syms().old_longname, &oldname) == RUV_ERR_NONE && oldname &&
            oldname != syms().empty) {
            object_obex_chuck(p, syms().old_longname);
            object_notify(p, syms().rename, oldname);
        }
    }
    if (shortchanged) touch(p, "parameter_shortname");
    (void)oldlong;
}

// Hands an orphan's settings to the parameter that replaces it. The current value, owner, hub and
// timers are not copied. src and dst must be different objects, because dst's items are freed
// before those of src are read.
void param_object_copy(ParamObject *src, ParamObject *dst)
{
    dst->longname = src->longname;
    dst->shortname = src->shortname;
    dst->order = src->order;
    dst->index = src->index;
    dst->autostate = src->autostate;
    dst->dirty = src->dirty;
    dst->assign_midi = src->assign_midi;
    dst->assign_key = src->assign_key;
    dst->assign_macro = src->assign_macro;
    dst->mapindex = src->mapindex;
    dst->learning = src->learning;
    dst->fileref_path = src->fileref_path;
    dst->fileref_displaypath = src->fileref_displaypath;
    dst->fileref_displayname = src->fileref_displayname;
    // From a read-only source only the names, order, index, automation state, assignments and file
    // references are taken. Type, range and all that follows stay as dst has them.
    if (src->readonly) {
        dst->initialized = 1;
        return;
    }
    // Yields null for no items, for a count of zero or less and for failed memory. The counts
    // below are therefore taken from the copy, so a null array goes with a count of 0.
    auto dup = [](atom *items, atom_long n) {
        if (!items || n <= 0) return static_cast<atom *>(nullptr);
        auto *copy = static_cast<atom *>(sysmem_newptr(static_cast<long>(sizeof(atom) * n)));
        if (copy) std::copy(items, items + n, copy);
        return copy;
    };
    dst->type = src->type;
    dst->type_enable = src->type_enable;
    dst->mmin = src->mmin;
    dst->mmax = src->mmax;
    sysmem_freeptr(dst->enumv);
    dst->enumv = dup(src->enumv, src->enumcount);
    dst->enumcount = dst->enumv ? src->enumcount : 0;
    sysmem_freeptr(dst->icons);
    dst->icons = dup(src->icons, src->iconcount);
    dst->iconcount = dst->icons ? src->iconcount : 0;
    dst->lmin = src->lmin;
    dst->lmax = src->lmax;
    dst->modmode = src->modmode;
    dst->modmin = src->modmin;
    dst->modmax = src->modmax;
    dst->initial_enable = src->initial_enable;
    if (dst->initial) object_free(dst->initial);
    // Duplicated, not shared: the source is freed soon after, and each parameter frees its own
    // arrays.
    dst->initial = src->initial ? atomarray_duplicate(src->initial) : nullptr;
    dst->initial_applied = src->initial_applied;
    dst->unitstyle = src->unitstyle;
    dst->exponent = src->exponent;
    dst->steps = src->steps;
    dst->speedlim = src->speedlim;
    dst->defer = src->defer;
    dst->units = src->units;
    dst->info = src->info;
    dst->annotation = src->annotation;
    dst->invisible = src->invisible;
    if (dst->stored) object_free(dst->stored);
    dst->stored = src->stored ? atomarray_duplicate(src->stored) : nullptr;
    dst->userchange = 1;
    dst->initialized = 1;
}

// ---- orphaning ----

static long transaction_state(object *patcher, std::initializer_list<const char *> words)
{
    // Gives 3 when the name of the undoable command now running contains one of the words,
    // otherwise 2, which is also the answer without a controller or a command. Each word is looked
    // up in its translated form first and used as written if there is none. The match respects
    // case, so "Encapsulate" is not found in "De-encapsulate".
    auto *controller = patcher ? reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(patcher)) : nullptr;
    undoable_command *cmd = controller ? jpatchercontroller_currentcommand(controller) : nullptr;
    const char *name = cmd ? undoable_command_getname(cmd) : nullptr;
    if (!name || !*name) return 2;
    for (const char *w : words) {
        const char *t = nullptr;
        if (localize_lookupstring(syms().transactions, gensym(w), &t) != 0 || !t || !*t) t = w;
        if (std::strstr(name, t)) return 3;
    }
    return 2;
}

// Turns a parameter whose owner is going into an orphan that keeps its name, box path and last
// value. Nothing in these steps removes its table entries, and that is how param_object_loadfn can
// find it again by name.
void param_object_bogusify(ParamObject *p)
{
    parameter_links_changed();
    if (p->owner) object_detach_byptr(p, p->owner);
    // Without a top patcher there is no place for a later box to take over, so the object only
    // lets go of its owner and its state stays unchanged.
    if (!p->toppatcher) {
        p->owner = nullptr;
        return;
    }
    object_detach_byptr(p, p->toppatcher);
    p->toppatcher = nullptr;
    long state = 2;
    if (object *owner = p->owner) {
        // The path is read through the owner, so this has to come before the owner is cleared.
        p->savedpath = param_object_get_boxpath(p);
        object_detach_byptr(owner, p);
        if (object *patcher = owner_patcher(owner)) {
            // State 3 marks an owner that goes as part of one of these commands. The parent
            // patcher is asked too, since the command that dissolves a subpatcher may be running
            // there.
            state = transaction_state(patcher, {"replace", "Prototype", "Encapsulate"});
            if (state != 3)
                if (object *parent = jpatcher_get_parentpatcher(patcher))
                    state = transaction_state(parent, {"De-encapsulate"});
        }
        param_free_cached(p);
        long n = 0;
        atom *av = nullptr;
        // The last chance to read the owner's value. It is fixed in place, so the array no longer
        // refers to the owner's objects, and p takes the array over; param_free_cached frees it
        // later.
        if (owner_valueattr(owner) && object_attr_getvalueof(owner, syms().valueof, &n, &av) == RUV_ERR_NONE) {
            for (long i = 0; i < n; ++i) param_atom_fix_objects(av + i, av + i, true);
            p->cached = av;
            p->cachedcount = n;
        } else {
            sysmem_freeptr(av);
        }
        p->owner = nullptr;
    }
    // The cached answers were found through the owner and patcher just given up; hub_of would
    // otherwise go on returning the old hub.
    p->cached_hub = p->cached_device = p->cached_valueattr = nullptr;
    p->has_cached_hub = p->has_cached_device = p->has_cached_valueattr = 0;
    atom a;
    atom_setlong(&a, state);
    object_attr_setvalueof(p, A("parameter_bogus"), 1, &a);
}

}  // namespace params

using namespace params;

// ---- the owner's side ----

long object_parameter_init_flags(object *owner, long type, long flags)
{
    // Makes no parameter yet: it leaves a dictionary of wishes with the owner, which
    // make_parameter uses up at the first look-up with create. An owner that already has a
    // parameter is left alone and counts as success.
    if (!owner || !object_obex_enforce(owner)) return -1;
    if (object_parameter_getparameter(owner)) return 0;
    if (dictionary *boxdict = box_dictionary()) {
        // Removes the saved "valueof" entry from the object attributes or, failing that, from the
        // top level. The settings that saved_attributes reads are under another key and remain.
        object *sub = nullptr;
        if (dictionary_getdictionary(boxdict, syms().saved_object_attributes, &sub) == RUV_ERR_NONE && sub)
            dictionary_deleteentry(reinterpret_cast<dictionary *>(sub), syms().valueof);
        else if (dictionary_hasentry(boxdict, syms().valueof))
            dictionary_deleteentry(boxdict, syms().valueof);
    }
    dictionary *d = dictionary_new();
    if (!d) return -1;
    if (type != -1) dictionary_appendlong(d, A("parameter_type"), type);
    // Bit 0 of flags comes first and gives 0, then a parameter class gives 2, then the blob type
    // gives 3; otherwise no entry is made. A blob on an ordinary class thus gets 3 and is made
    // unmappable below, while a blob on a parameter class without the bit gets 2 and keeps its
    // mapping.
    long te = -1;
    if (flags & 1) te = 0;
    else if (object_class(owner)->flags & CLASS_FLAG_PARAMETER) te = 2;
    else if (type == PARAM_TYPE_BLOB) te = 3;
    if (te >= 0) dictionary_appendlong(d, A("parameter_type_enable"), te);
    if (((flags & 1) && type == PARAM_TYPE_BLOB) || te == 3) {
        object_obex_storelong(owner, syms().parameter_mappable, 0);
        if (object_attr_get(owner, syms().parameter_mappable))
            object_attr_setinvisible(owner, syms().parameter_mappable, 1);
    }
    object *old = nullptr;
    // A second call before the parameter is made replaces the earlier wishes, whose dictionary is
    // freed here.
    if (object_obex_lookup(owner, syms()._parameter_initinfo, &old) == RUV_ERR_NONE && old) object_free(old);
    object_obex_store(owner, syms()._parameter_initinfo, reinterpret_cast<object *>(d));
    return 0;
}

long object_parameter_init(object *owner, long type)
{
    return object_parameter_init_flags(owner, type, 0);
}

long object_parameter_alloc(object *owner)
{
    // The type -1 means that no type is recorded, so the saved settings, the prototype or the
    // fallback in make_parameter decide it.
    return object_parameter_init_flags(owner, -1, 0);
}

long object_parameter_dictionary_process(object *owner, dictionary *d)
{
    if (!owner || !d) return 0;
    long n = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &n, &keys) == RUV_ERR_NONE && keys) {
        // Entries whose key starts with "_parameter_" are dropped before the rest is processed as
        // attributes. The keys were gathered beforehand, so deleting entries does not upset the
        // walk.
        for (long i = 0; i < n; ++i)
            if (std::strncmp(keys[i]->name, "_parameter_", 11) == 0) dictionary_deleteentry(d, keys[i]);
        dictionary_freekeys(d, n, keys);
    }
    attr_dictionary_process(owner, d);
    return 0;
}

object *object_parameter_getparameter(object *owner)
{
    object *p = nullptr;
    if (!owner || !object_live(owner)) return nullptr;
    // Read before the look-up: an entry changed while it runs leaves the link stale.
    const uint64_t now = g_links.load(std::memory_order_acquire);
    Link &l = link_slot(owner);
    // A link counts only if the slot is for this owner, no entry has changed since, the object is
    // still a parameter and it still names this owner. Anything else falls through to the full
    // look-up.
    if (l.owner == owner && l.at == now && is_param(l.param) && P(l.param)->owner == owner) return l.param;
    if (object_obex_lookup(owner, syms()._parameter, &p) != RUV_ERR_NONE) return nullptr;
    if (!is_param(p)) return nullptr;
    // Only a success is kept, with the count read before the look-up. An owner without a parameter
    // is searched afresh on each call.
    l = {owner, p, now};
    return p;
}

object *object_parameter_lookup(object *owner, long create)
{
    object *p = object_parameter_getparameter(owner);
    if (p || !create || !owner) return p;
    p = O(make_parameter(owner));
    if (!p) object_error(owner, "%s: could not create parameter object", object_classname(owner)->name);
    return p;
}

long object_parameter_enable_get(object *owner, void *, long *ac, atom **av)
{
    ParamObject *p = P(object_parameter_getparameter(owner));
    char alloc = 0;
    if (atom_alloc_array(1, ac, av, &alloc) != RUV_ERR_NONE) return RUV_ERR_OUT_OF_MEMORY;
    // An owner without a parameter reads as 0, the same as one that is switched off.
    atom_setlong(*av, p && p->enabled ? 1 : 0);
    return 0;
}

// Switching off keeps the parameter object in the owner's entry with state 1 and removes the value
// attribute; switching on finds the same object and revives it. Only an owner that had none gets a
// new one. An empty argument list changes nothing.
long object_parameter_enable_set(object *owner, void *, long ac, atom *av)
{
    if (ac <= 0 || !av) return 0;
    const bool on = atom_getlong(av) != 0;
    if (!on) {
        ParamObject *p = P(object_parameter_getparameter(owner));
        if (!p) return 0;
        p->enabled = 0;
        atom a;
        atom_setlong(&a, 1);
        object_attr_setvalueof(p, A("parameter_bogus"), 1, &a);
        object_parameter_free(owner);
        return 0;
    }
    ParamObject *p = P(object_parameter_lookup(owner, 1));
    if (!p) return -1;
    p->enabled = 1;
    p->owner = owner;
    if (!owner_valueattr(owner) && object_parameter_enable(owner, p) != 0) return -1;
    if (p->bogus == 1) {
        // object_parameter_free detached the owner when the parameter was switched off, so the
        // link is made again before the state returns to 0.
        attach(owner, p);
        atom a;
        atom_setlong(&a, 0);
        object_attr_setvalueof(p, A("parameter_bogus"), 1, &a);
    }
    if (!p->initialized) {
        atom a;
        atom_setlong(&a, p->type);
        // Setting the type to the value it already has sends it through the attribute's setter
        // once before registration.
        object_attr_setvalueof(p, A("parameter_type"), 1, &a);
        if (object *va = valueattr_of(p)) {
            object_attr_setvalueof(va, A("parameter_scriptname"), 0, nullptr);
            atom ln;
            atom_setsym(&ln, p->longname);
            object_attr_setvalueof(va, A("parameter_longname"), 1, &ln);
        }
        // Registration waits for the patcher's load when a document is being read.
        if (!document_loading()) param_object_loadfn(p);
    }
    return 0;
}

// Undoes the owner's side only: the dummy attributes, the attachment and the value attribute. The
// parameter object itself is not freed and stays in the owner's entry.
long object_parameter_free(object *owner)
{
    ParamObject *p = P(object_parameter_getparameter(owner));
    parameter_links_changed();
    object_parameter_disable_dummy_attrs(owner);
    if (p) {
        object_detach_byptr(owner, p);
        p->cached_hub = p->cached_device = p->cached_valueattr = nullptr;
        p->has_cached_hub = p->has_cached_device = p->has_cached_valueattr = 0;
    }
    // Removes only an attribute the owner holds itself; a "valueof" that belongs to its class is
    // left alone.
    if (object_attr_get_own(owner, syms().valueof)) object_deleteattr(owner, syms().valueof);
    return 0;
}

object *object_parameter_get_hub(object *x)
{
    if (!x || object_isnogood(x)) return nullptr;
    object *patcher = object_classname(x) == gensym("jpatcher") ? x : owner_patcher(x);
    object *holder = hubholder_of(patcher);
    return holder ? parameter_get_hub_for_patcher(holder, 0) : nullptr;
}

long object_parameter_getplugdevice(object *x, object **device)
{
    // Cleared first, so the caller gets a defined pointer even on failure. The result is -1 only
    // for a null or dead x; finding no device still returns 0, so callers have to test the
    // pointer.
    if (device) *device = nullptr;
    if (!x || object_isnogood(x)) return -1;
    object *start = x;
    // A parameter object is searched from its owner and a hub from its patcher. An orphan has no
    // owner, so it ends with no device.
    if (is_param(x)) start = P(x)->owner;
    else if (is_hub(x)) start = reinterpret_cast<Hub *>(x)->patcher;
    object *patcher = start && object_classname(start) == gensym("jpatcher") ? start : owner_patcher(start);
    object *found = nullptr;
    if (patcher) object_method(patcher, syms().getplugdevice, &found);
    if (device) *device = found;
    return 0;
}

long object_parameter_is_in_Vell(object *owner)
{
    object *device = nullptr;
    object_parameter_getplugdevice(owner, &device);
    return device_is_vell(device) ? 1 : 0;
}

long object_parameter_is_in_ruvtilde(object *owner)
{
    object *device = nullptr;
    object_parameter_getplugdevice(owner, &device);
    return device && object_classname(device) == syms().ruvtilde_plugdevice ? 1 : 0;
}

long object_parameter_is_automated(object *owner)
{
    ParamObject *p = P(object_parameter_getparameter(owner));
    return p && p->enabled && is_automated(p) ? 1 : 0;
}

// ---- the parameter object's messages ----

namespace params {

void param_object_notify_entry(ParamObject *p, symbol *, symbol *msg, void *sender, void *data)
{
    const Syms &s = syms();
    // Every value of the owner brings its "attr_modified" and "setvalueof": those first.
    if (msg == s.attr_modified) {
        // Every value change of the owner lands here; only a linked name needs the
        // attribute's name, so the others skip asking for it.
        if (!p->linknames || p->renaming || !data) return;
        // For a parameter with linked names, a new scripting name becomes the long name. It is
        // read from the sender, which can be the box instead of the owner, and an empty name is
        // ignored.
        if (static_cast<symbol *>(object_method(data, s.getname)) == s.varname) {
            object *va = valueattr_of(p);
            symbol *varname = object_attr_getsym(sender, s.varname);
            if (va && varname && varname != s.empty) {
                atom a;
                atom_setsym(&a, varname);
                object_attr_setvalueof(va, A("parameter_longname"), 1, &a);
            }
        }
        return;
    }
    if ((msg == s.modified || msg == s.setvalueof) && sender == p->owner && p->owner) {
        // Values kept as stored atoms: numbers whose invisible setting is 1, blobs, and files
        // outside Vell. A visible float that is set while updates are suppressed is none of these
        // and returns at the next test; the same float changed by its owner goes on to the number
        // branch.
        const bool stored = (is_number(p) && p->invisible == 1) || p->type == PARAM_TYPE_BLOB ||
                            (p->type == PARAM_TYPE_FILE && !device_is_vell(plugdevice_of(p)));
        // The value path hands the owner its values with the updates suppressed: a
        // number kept by the value alone asks nothing more here.
        if (!stored && !(is_number(p) && suppressed(p) == 0)) return;
        // While the hub applies a restore, changes of the owner are its own doing and are not
        // taken in again.
        if (object *hub = hub_of(p); hub && reinterpret_cast<Hub *>(hub)->applying) return;
        if (stored) {
            long n = 0;
            atom *av = nullptr;
            if (object_valueof_get(p->owner, nullptr, &n, &av) == RUV_ERR_NONE)
                param_object_parameter_setblobval(p, n, av);
            sysmem_freeptr(av);
            // Stored values that the value setter did not move report here.
            if (!is_number(p)) param_object_update_values(p);
        }
        if (is_number(p) && suppressed(p) == 0 && (object_class(p->owner)->flags & CLASS_FLAG_PARAMETER)) {
            long n = 0;
            atom *av = nullptr;
            double x = 0;
            if (object_getvalueof(p->owner, &n, &av) == RUV_ERR_NONE && n > 0)
                x = static_cast<double>(static_cast<atom_long>(atom_getfloat(av)));
            sysmem_freeptr(av);
            // The value path reports the change to the hub once.
            object_parameter_value_set(p->owner, PARAM_VALUE_SET_REAL_NONOTIFY, nullptr, &x, 1);
        }
        return;
    }
    if (msg == s.free) {
        // The end of the owner turns the parameter into an orphan. The end of the top patcher only
        // cuts that link, so it is not used once it is gone.
        if (sender == p->owner && p->owner) {
            param_object_bogusify(p);
        } else if (sender == p->toppatcher) {
            object_detach_byptr(p, p->toppatcher);
            p->toppatcher = nullptr;
        }
        return;
    }
    // Registration put off in object_parameter_enable_set while a document was being read happens
    // here; a parameter already registered returns at once.
    if (msg == s.loadbang_parameter) param_object_loadfn(p);
}

void param_object_automate_entry(ParamObject *p, void *record)
{
    // Without a registered client no notice is sent at all.
    if (p->autoclients > 0) object_notify(p, syms().param_automate, record);
}
void param_object_modulate_entry(ParamObject *p, void *record)
{
    if (p->autoclients > 0) object_notify(p, syms().param_modulate, record);
}
void param_object_autoclient_add(ParamObject *p)
{
    ++p->autoclients;
}
void param_object_autoclient_remove(ParamObject *p)
{
    // Stops at zero, so one removal too many does not hide the next client that is added.
    if (p->autoclients > 0) --p->autoclients;
}

}  // namespace params
