// Typed message dispatch: finding an object's method for a selector (class methods,
// per-object methods, attributes used as messages, registered-object selectors,
// "anything"), converting the atoms to the method's declared types into a fixed
// local array, and calling it; the direct getters getfn, egetfn, zgetfn and getml,
// object_mess and the method-object lookup.
//
// The path of a message that finds its method holds no lock and allocates nothing;
// it tests the receiver once, finds its class once, and calls nothing through the
// library's exported names until the method itself (or a method-object table).
#include "ruv/dispatch.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "kernel/objects/answers.h"
#include "kernel/objects/class_internal.h"
#include "kernel/objects/dispatch_internal.h"
#include "kernel/objects/object_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/core.h"
#include "ruv/hashtab.h"
#include "ruv/legacy.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace {

using ruv_dispatch_internal::class_flags;
using ruv_dispatch_internal::class_of;
using ruv_dispatch_internal::fastmess;
using ruv_dispatch_internal::fn_cast;
using ruv_dispatch_internal::live;
using ruv_dispatch_internal::name_of;

struct Symbols {
    symbol *anything = gensym("anything");
    symbol *methods = gensym("methods");
    symbol *usercanget = gensym("usercanget");
    symbol *usercanset = gensym("usercanset");
    symbol *free = gensym("free");
};

const Symbols &syms()
{
    static const Symbols s;
    return s;
}

// Constructors reached through the new-object pseudo-object take no object argument.
inline bool is_newobj_pseudo(const void *x)
{
    return x && x == g_ruv_qnewobj;
}

inline bool has_object_methods(const ruvclass *c)
{
    return (class_flags(c) & CLASS_FLAG_OBJECT_METHODS) != 0;
}

// The object's own "methods" table, then its class's method objects. No validity check.
object *method_object_of(object *x, ruvclass *c, symbol *selector)
{
    object *table = nullptr;
    if (object_obex_lookup(x, syms().methods, &table) == RUV_ERR_NONE && table) {
        void *mo = nullptr;
        if (hashtab_lookup(reinterpret_cast<hashtab *>(table), selector, &mo) == RUV_ERR_NONE && mo)
            return static_cast<object *>(mo);
    }
    return c ? class_getmethod_object(c, selector) : nullptr;
}

inline messlist *entry_of(object *mo)
{
    return mo ? &reinterpret_cast<method_object *>(mo)->entry : nullptr;
}

}  // namespace

// Shared with the native-argument calls (object_method.cpp) and class_fastmess.
namespace ruv_dispatch_internal {

__attribute__((tls_model("initial-exec"))) thread_local Found t_found[kFoundSlots];

// A registered class's method-object table is read-only, and so are its slot lists,
// which then take no lock: the lookup of hashtab_lookup (the key's slot is the key
// modulo the slot count; its list holds the entries) is made here directly, which
// saves three calls through the library's exported names on every message. Any
// other table is asked through hashtab_lookup, and its answers are not kept.
messlist *fastmess_table(hashtab *methodobjects, symbol *selector)
{
    hashtab *t = methodobjects;
    // Read before the search: a change made while it runs leaves the entry unkept.
    const uint64_t now = ruv_answers::g_changes.load(std::memory_order_acquire);
    Found &kept = found_slot(t, selector);
    if (messlist *m = kept_entry(kept, t, selector, now)) return m;
    void *found = nullptr;
    linklist *list = nullptr;
    if (t->slots && t->slotcount > 0)
        list = __atomic_load_n(
            &t->slots[reinterpret_cast<uintptr_t>(selector) % static_cast<uint64_t>(t->slotcount)],
            __ATOMIC_ACQUIRE);
    if (list && list->locktype == LINKLIST_LOCK_MUTEX && __atomic_load_n(&list->readonly, __ATOMIC_ACQUIRE)) {
        // Entries are linked in with release stores while look-ups run (linklist.cpp).
        for (llelem *e = __atomic_load_n(&list->head, __ATOMIC_ACQUIRE); e;
             e = __atomic_load_n(&e->next, __ATOMIC_ACQUIRE)) {
            auto *entry = static_cast<hashtab_entry *>(e->thing);
            if (entry && entry->key == selector) {
                found = __atomic_load_n(&entry->value, __ATOMIC_ACQUIRE);
                break;
            }
        }
        if (found) kept = {t, selector, now, &static_cast<method_object *>(found)->entry};
    } else if (hashtab_lookup(t, selector, &found) != RUV_ERR_NONE) {
        return nullptr;
    }
    return found ? &static_cast<method_object *>(found)->entry : nullptr;
}

// A selector the list lacks is missing from the table too, so only a method found
// makes the table: the start-up asks the application object for several methods
// it does not have, long before anything sends it a message.
messlist *fastmess_first(ruvclass *c, symbol *selector)
{
    messlist *m = scan_list(c, selector);
    if (!m) return nullptr;
    class_methodobjects_ensure(c);
    return answers_from_table(c) ? fastmess_table(method_table(c), selector) : m;
}

// Class method entry or per-object method entry for the selector, without typed
// wrappers and without any fallback. Classes with per-object methods fall back to
// their method list as well, so nothing a class answers is lost when one of its
// objects gets a method of its own.
messlist *own_entry(object *x, ruvclass *c, symbol *selector)
{
    if (!c) return nullptr;
    if (has_object_methods(c)) {
        if (messlist *m = entry_of(method_object_of(x, c, selector))) return m;
    }
    return fastmess(c, selector);
}

messlist *own_entry_to_call(object *x, ruvclass *c, symbol *selector)
{
    if (!c) return nullptr;
    if (own_entry_lists(c)) return scan_list(c, selector);
    return own_entry(x, c, selector);
}

}  // namespace ruv_dispatch_internal

namespace {

using ruv_dispatch_internal::own_entry;

bool answers_true(object *attribute, symbol *question)
{
    return object_method(attribute, question) != nullptr;
}

// Splits "obj:<namespace>:<name>"; both parts non-empty.
bool split_registered(const symbol *s, symbol **name_space, symbol **name)
{
    if (!s || !s->name) return false;
    const char *t = s->name;
    if (t[0] != 'o' || t[1] != 'b' || t[2] != 'j' || t[3] != ':') return false;
    const char *ns = s->name + 4;
    const char *colon = std::strchr(ns, ':');
    if (!colon || colon == ns || colon[1] == '\0') return false;
    const size_t len = static_cast<size_t>(colon - ns);
    char buffer[256];
    if (len >= sizeof buffer) return false;
    std::memcpy(buffer, ns, len);
    buffer[len] = '\0';
    if (name_space) *name_space = gensym(buffer);
    if (name) *name = gensym(colon + 1);
    return true;
}

// The object registered under name in the namespace, from the registry tables.
object *find_registered(symbol *name_space, symbol *name)
{
    hashtab *namespaces = obex_registry_namespaces();
    if (!namespaces) return nullptr;
    void *names = nullptr;
    if (hashtab_lookup(namespaces, name_space, &names) != RUV_ERR_NONE || !names) return nullptr;
    void *entry = nullptr;
    if (hashtab_lookup(static_cast<hashtab *>(names), name, &entry) != RUV_ERR_NONE || !entry) return nullptr;
    auto *reg = static_cast<reg_object *>(entry);
    if (object_isnogood(reg->object)) return nullptr;
    return reg->object;
}

inline messlist *lookup(object *x, ruvclass *c, symbol *selector, long exact, bool quiet);

// The method named after the class of the object a registered-object selector names.
messlist *lookup_registered(object *x, ruvclass *c, symbol *selector)
{
    symbol *ns = nullptr, *name = nullptr;
    if (!split_registered(selector, &ns, &name)) return nullptr;
    object *target = find_registered(ns, name);
    if (!target) return nullptr;
    symbol *classname = object_classname(target);
    if (!classname || classname == ps_) return nullptr;
    messlist *m = lookup(x, c, classname, 1, true);
    if (m && c && m == fastmess(c, syms().anything)) return nullptr;
    return m;
}

// An attribute is found in the class's table or in the object's own (kept in its
// store, or kept by an attribute to be made into it): with none there, no selector
// names one, which spares the look-up to the messages that fall through to
// "anything" (every box the new-object table makes by class name).
inline bool may_have_attributes(object *x, const ruvclass *c)
{
    return c->attributes || c->deferredattrs || obex_store_of_live(x);
}

// Everything after the class's own methods: attributes, registered-object
// selectors, "anything", and the report.
__attribute__((noinline)) messlist *lookup_fallbacks(object *x, ruvclass *c, symbol *selector, long exact,
                                                     bool quiet)
{
    if (c) {
        if (!(class_flags(c) & CLASS_FLAG_NOATTRIBUTES) && may_have_attributes(x, c)) {
            object *attribute = nullptr;
            long isget = 0;
            object_attr_method(x, selector, &attribute, &isget);
            if (attribute) {
                if (isget) {
                    if (answers_true(attribute, syms().usercanget)) return &g_mess_attr_getdump;
                } else {
                    if (answers_true(attribute, syms().usercanset)) return &g_mess_attr_setvalueof;
                }
                exact = 0;
            }
        }
        if (!exact) {
            // Only one level of registered-object lookup: the class name it looks up
            // is not followed to another registered object.
            if (!quiet)
                if (messlist *m = lookup_registered(x, c, selector)) return m;
            if (messlist *m = fastmess(c, syms().anything)) return m;
        }
    }
    if (!quiet) object_error(x, "doesn't understand \"%s\"", name_of(selector));
    return nullptr;
}

__attribute__((noinline)) messlist *lookup_object_methods(object *x, ruvclass *c, symbol *selector,
                                                          long exact, bool quiet)
{
    if (object *mo = method_object_of(x, c, selector)) {
        messlist *m = entry_of(mo);
        if (m->types[0] == atomtype_cant) return object_typedwrapper_get(x, selector);
        return m;
    }
    if (messlist *m = fastmess(c, selector)) {
        if (m->types[0] == atomtype_cant) {
            messlist *w = class_typedwrapper_get(c, selector);
            return w ? w : m;
        }
        return m;
    }
    return lookup_fallbacks(x, c, selector, exact, quiet);
}

__attribute__((noinline)) messlist *typed_wrapper_or(ruvclass *c, messlist *m, symbol *selector)
{
    messlist *w = class_typedwrapper_get(c, selector);
    return w ? w : m;
}

// The common case, a class method that is not of type 9, is kept short. c is x's class.
inline messlist *lookup(object *x, ruvclass *c, symbol *selector, long exact, bool quiet)
{
    if (!c || !selector) return lookup_fallbacks(x, nullptr, selector, exact, quiet);
    if (has_object_methods(c)) return lookup_object_methods(x, c, selector, exact, quiet);
    if (messlist *m = fastmess(c, selector)) [[likely]] {
        if (m->types[0] == atomtype_cant) [[unlikely]]
            return typed_wrapper_or(c, m, selector);
        return m;
    }
    return lookup_fallbacks(x, c, selector, exact, quiet);
}

inline bool is_anything_entry(ruvclass *c, messlist *m)
{
    return c && m == fastmess(c, syms().anything);
}

// Float to integer, toward zero, without undefined results for NaN or huge values.
inline atom_long float_to_long(double v)
{
    if (std::isnan(v)) return 0;
    if (v >= 9223372036854775807.0) return INT64_MAX;
    if (v <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<atom_long>(v);
}

inline bool is_pound_symbol(const atom &a)
{
    return a.type == atomtype_sym && a.value.v_sym && a.value.v_sym->name && a.value.v_sym->name[0] == '#';
}

constexpr long kMaxArgs = 8;

// The conversions other than an atom of the declared type itself, kept out of the
// loop. Each fills o and answers false for an atom that cannot be converted.
__attribute__((noinline)) bool to_long(const atom &a, atom &o)
{
    o.type = atomtype_long;
    if (a.type == atomtype_float)
        o.value.v_long = float_to_long(a.value.v_float);
    else if (is_pound_symbol(a))
        o.value.v_long = 0;
    else
        return false;
    return true;
}

__attribute__((noinline)) bool to_float(const atom &a, atom &o)
{
    o.type = atomtype_float;
    if (a.type == atomtype_long)
        o.value.v_float = static_cast<double>(a.value.v_long);
    else if (is_pound_symbol(a))
        o.value.v_float = 0.0;
    else
        return false;
    return true;
}

// A symbol stands for the object bound to it.
__attribute__((noinline)) bool to_object(const atom &a, atom &o)
{
    if (a.type == atomtype_obj) {
        o = a;
        return true;
    }
    if (a.type != atomtype_sym || !a.value.v_sym) return false;
    void *thing = a.value.v_sym->thing;
    if (!thing) {
        error("%s: no such object", name_of(a.value.v_sym));
        return false;
    }
    if (!live(thing)) {
        bug("%s: garbage object", name_of(a.value.v_sym));
        return false;
    }
    o.type = atomtype_obj;
    o.value.v_obj = thing;
    return true;
}

__attribute__((noinline)) void unknown_type()
{
    bug("unknown message argument type");
}

// Converts argv to the entry's types into out (8 atoms). 0, -1 (bad atom), -2
// (extra atoms: *count says how many were used) or -3 (missing atoms).
inline long convert(const messlist *m, long argc, const atom *argv, int *count, atom *out, unsigned *mask)
{
    const long given = argc < kMaxArgs ? argc : kMaxArgs;
    unsigned doubles = 0;
    long i = 0;
    for (; i < given; ++i) {
        const atom &a = argv[i];
        atom &o = out[i];
        switch (static_cast<unsigned char>(m->types[i])) {
            case 0:
                *count = static_cast<int>(i);
                *mask = doubles;
                o.type = atomtype_none;
                return -2;
            case atomtype_long:
            case atomtype_deflong:
                if (a.type == atomtype_long) [[likely]] {
                    o.type = atomtype_long;
                    o.value.v_long = a.value.v_long;
                } else if (!to_long(a, o)) {
                    return -1;
                }
                break;
            case atomtype_float:
            case atomtype_deffloat:
                doubles |= 1u << i;
                if (a.type == atomtype_float) [[likely]] {
                    o.type = atomtype_float;
                    o.value.v_float = a.value.v_float;
                } else if (!to_float(a, o)) {
                    return -1;
                }
                break;
            case atomtype_sym:
            case atomtype_defsym:
                if (a.type != atomtype_sym) return -1;
                o = a;
                break;
            case atomtype_obj:
                if (!to_object(a, o)) return -1;
                break;
            default:
                unknown_type();
                return -1;
        }
    }
    if (i < argc) {
        // More atoms than the eight a list can declare.
        *count = static_cast<int>(kMaxArgs);
        *mask = doubles;
        return -2;
    }
    for (; i < kMaxArgs; ++i) {
        switch (static_cast<unsigned char>(m->types[i])) {
            case 0:
                *count = static_cast<int>(i);
                *mask = doubles;
                return 0;
            case atomtype_deflong:
                out[i].type = atomtype_long;
                out[i].value.v_long = 0;
                break;
            case atomtype_deffloat:
                out[i].type = atomtype_float;
                out[i].value.v_float = 0.0;
                doubles |= 1u << i;
                break;
            case atomtype_defsym:
                out[i].type = atomtype_sym;
                out[i].value.v_sym = ps_;
                break;
            default:
                return -3;
        }
    }
    *count = static_cast<int>(kMaxArgs);
    *mask = doubles;
    return 0;
}

using GimmeFn = void *(*)(void *, symbol *, long, atom *);
using GimmeNoObjFn = void *(*)(symbol *, long, atom *);
using Word = void *;

// The native call of converted atoms; the shapes of most messages (no atom, one
// word, one double, two words) are called here directly.
inline void *call_native(method fn, object *x, symbol *selector, int count, atom *atoms, unsigned mask)
{
    switch (count) {
        case 0:
            return fn_cast<void *(*)(void *)>(fn)(x);
        case 1:
            if (mask) return fn_cast<void *(*)(void *, double)>(fn)(x, atoms[0].value.v_float);
            return fn_cast<void *(*)(void *, Word)>(fn)(x, atoms[0].value.v_obj);
        case 2:
            if (!mask)
                return fn_cast<void *(*)(void *, Word, Word)>(fn)(x, atoms[0].value.v_obj,
                                                                  atoms[1].value.v_obj);
            break;
        default:
            break;
    }
    return ruv_dispatch_internal::call_converted(fn, x, true, selector, count, atoms, mask);
}

// True when every atom has exactly its declared type (integer, float or symbol) and
// the type list ends with the atoms: then the conversion would give the atoms
// themselves, and they are passed as they are. *mask receives the float bits.
inline bool atoms_as_declared(const messlist *m, long argc, const atom *argv, unsigned *mask)
{
    if (argc >= kMaxArgs) return false;
    unsigned doubles = 0;
    for (long i = 0; i < argc; ++i) {
        const unsigned t = static_cast<unsigned char>(m->types[i]);
        if (t - 1 >= atomtype_sym || static_cast<unsigned>(argv[i].type) != t) return false;
        doubles |= static_cast<unsigned>(t == atomtype_float) << i;
    }
    if (m->types[argc] != 0) return false;
    *mask = doubles;
    return true;
}

// Calls whose atoms need a second look: a registered-object selector without
// atoms, the new-object pseudo-object, and "gimme" methods.
__attribute__((noinline)) void *call_entry_special(object *x, ruvclass *c, messlist *m, symbol *selector,
                                                   long argc, atom *argv);

__attribute__((noinline)) void *report_conversion(object *x, ruvclass *c, symbol *selector, long r)
{
    if (r == -3) {
        object_error(x, "missing arguments for message \"%s\"", name_of(selector));
        return nullptr;
    }
    if (r == -1) {
        object_error(x, "bad arguments for message \"%s\"", name_of(selector));
        return nullptr;
    }
    warn("%s: extra arguments for message \"%s\"", c && c->name ? name_of(c->name) : "(null)",
         name_of(selector));
    return x;  // the call goes ahead
}

// The conversion into a local list, apart from the direct path so that a message
// whose atoms pass as they are needs no frame of its own.
__attribute__((noinline)) void *call_converting(object *x, ruvclass *c, messlist *m, symbol *selector,
                                                long argc, atom *argv)
{
    atom local[kMaxArgs];
    int count = 0;
    unsigned mask = 0;
    if (const long r = convert(m, argc, argv, &count, local, &mask); r != 0) {
        if (!report_conversion(x, c, selector, r)) return nullptr;
    }
    return call_native(m->fn, x, selector, count, local, mask);
}

// Calls entry m of x (of class c) with argv converted to its types. argc >= 0.
[[gnu::always_inline]] inline void *call_entry(object *x, ruvclass *c, messlist *m, symbol *selector,
                                               long argc, atom *argv)
{
    if (ruv_dispatch_internal::registered_form(argc, selector) || x == g_ruv_qnewobj) [[unlikely]]
        return call_entry_special(x, c, m, selector, argc, argv);
    // Atoms as they came: the same call call_entry_special makes, without its frame.
    if (m->types[0] == atomtype_gimme) return fn_cast<GimmeFn>(m->fn)(x, selector, argc, argv);
    if (unsigned mask = 0; atoms_as_declared(m, argc, argv, &mask)) [[likely]]
        return call_native(m->fn, x, selector, static_cast<int>(argc), argv, mask);
    return call_converting(x, c, m, selector, argc, argv);
}

void *call_entry_special(object *x, ruvclass *c, messlist *m, symbol *selector, long argc, atom *argv)
{
    atom name_atom;
    if (ruv_dispatch_internal::registered_form(argc, selector)) {
        symbol *name = nullptr;
        if (split_registered(selector, nullptr, &name) && !is_anything_entry(c, m)) {
            atom_setsym(&name_atom, name);
            selector = m->sel;
            argc = 1;
            argv = &name_atom;
        }
    }
    const bool pseudo = is_newobj_pseudo(x);
    if (m->types[0] == atomtype_gimme) {
        if (pseudo) return ruv_dispatch_internal::construct_gimme(m, selector, argc, argv);
        return fn_cast<GimmeFn>(m->fn)(x, selector, argc, argv);
    }
    if (!pseudo) return call_converting(x, c, m, selector, argc, argv);
    atom local[kMaxArgs];
    int count = 0;
    unsigned mask = 0;
    if (const long r = convert(m, argc, argv, &count, local, &mask); r != 0) {
        if (!report_conversion(x, c, selector, r)) return nullptr;
    }
    void *r = ruv_dispatch_internal::call_converted(m->fn, nullptr, false, selector, count, local, mask);
    g_ruv_newest = r;
    return r;
}

// typedmess is split so that its common case (a live receiver whose class scans its
// list and has the method, not of type 9) makes no call before the method's own
// and so needs no frame; everything else continues in these, without testing the
// receiver again.
__attribute__((noinline)) void *typedmess_corrupt(symbol *selector)
{
    bug("typedmess: %s: corrupt object", name_of(selector));
    return nullptr;
}

// With the entry found (or null when the class had none).
__attribute__((noinline)) void *typedmess_found(object *x, ruvclass *c, messlist *m, symbol *selector,
                                                long argc, atom *argv)
{
    if (!m) {
        m = lookup_fallbacks(x, c, selector, 0, false);
    } else if (m->types[0] == atomtype_cant) {
        m = typed_wrapper_or(c, m, selector);
    }
    if (!m || !m->fn) return nullptr;
    if (argc < 0 || !argv) argc = 0;
    return call_entry(x, c, m, selector, argc, argv);
}

// The whole lookup: per-object methods, method-object tables, a missing class.
__attribute__((noinline)) void *typedmess_lookup_call(object *x, ruvclass *c, symbol *selector, long argc,
                                                      atom *argv)
{
    messlist *m = lookup(x, c, selector, 0, false);
    if (!m || !m->fn) return nullptr;
    if (argc < 0 || !argv) argc = 0;
    return call_entry(x, c, m, selector, argc, argv);
}

}  // namespace

namespace ruv_dispatch_internal {

void *construct_gimme(messlist *entry, symbol *classname, long argc, atom *argv)
{
    void *r = fn_cast<GimmeNoObjFn>(entry->fn)(classname, argc, argv);
    g_ruv_newest = r;
    return r;
}

messlist *lookup_live(object *x, symbol *selector, long exact)
{
    return lookup(x, class_of(x), selector, exact, false);
}

void *call_live(object *x, messlist *entry, symbol *selector, long argc, atom *argv)
{
    if (!entry || !entry->fn) return nullptr;
    if (argc < 0 || !argv) argc = 0;
    return call_entry(x, class_of(x), entry, selector, argc, argv);
}

}  // namespace ruv_dispatch_internal

namespace {

// Shared body of getfn, egetfn and zgetfn.
method find_function(void *vx, symbol *selector, const char *who, bool report_missing, method missing)
{
    auto *x = static_cast<object *>(vx);
    if (!live(x)) {
        bug("%s (%s): corrupt object", who, name_of(selector));
        return fn_cast<method>(nullfn);
    }
    if (messlist *m = ruv_dispatch_internal::own_entry_to_call(x, class_of(x), selector)) return m->fn;
    if (report_missing) object_error(x, "doesn't understand \"%s\"", name_of(selector));
    return missing;
}

// Classes found to lack a method (while none of their objects had methods of their
// own), with the count of changes then. Most questions zgetfn is asked are for an
// optional method that a caller looks for on every object it meets, and most
// classes lack it: asking again costs a comparison instead of a search of the list.
struct Lacking {
    const ruvclass *cls;
    const symbol *selector;
    uint64_t changes;
};
constexpr unsigned kLackingSlots = 16;
thread_local Lacking t_lacking[kLackingSlots];

Lacking &lacking_slot(const ruvclass *c, const symbol *selector)
{
    const auto h = (reinterpret_cast<uintptr_t>(c) >> 4) ^ (reinterpret_cast<uintptr_t>(selector) >> 3);
    return t_lacking[(h ^ (h >> 7)) % kLackingSlots];
}

}  // namespace

extern "C" {

void *nullfn(void)
{
    return nullptr;
}

messlist *typedmess_lookup(void *vx, symbol *selector, long exact)
{
    auto *x = static_cast<object *>(vx);
    if (!live(x)) {
        bug("typedmess: %s: corrupt object", name_of(selector));
        return nullptr;
    }
    return ruv_dispatch_internal::lookup_live(x, selector, exact);
}

void *typedmess_fun(void *vx, messlist *entry, symbol *selector, long argc, atom *argv)
{
    auto *x = static_cast<object *>(vx);
    if (!live(x)) {
        bug("typedmess: %s: corrupt object", name_of(selector));
        return nullptr;
    }
    return ruv_dispatch_internal::call_live(x, entry, selector, argc, argv);
}

namespace {

// typedmess for a receiver known to be live.
[[gnu::always_inline]] inline void *typedmess_to_live(object *x, symbol *selector, long argc, atom *argv)
{
    ruvclass *c = class_of(x);
    if (!c || !selector || has_object_methods(c) || ruv_dispatch_internal::looks_up_by_table(c)) {
        // A selector a class of many methods answered before, without the frame of
        // the whole lookup.
        if (c && selector && !has_object_methods(c) && ruv_dispatch_internal::answers_from_table(c))
            if (messlist *m = ruv_dispatch_internal::fastmess_kept_only(
                    ruv_dispatch_internal::method_table(c), selector);
                m && m->types[0] != atomtype_cant && m->fn && argc >= 0 && argv) [[likely]]
                return call_entry(x, c, m, selector, argc, argv);
        // A class whose method objects are still to be made is called from its list
        // (the entry is not kept), unless the call compares the entry with the
        // class's "anything" method (a registered-object selector) or constructs.
        if (c && selector && x != g_ruv_qnewobj && !ruv_dispatch_internal::registered_form(argc, selector) &&
            ruv_dispatch_internal::own_entry_lists(c))
            return typedmess_found(x, c, ruv_dispatch_internal::scan_list(c, selector), selector, argc, argv);
        return typedmess_lookup_call(x, c, selector, argc, argv);
    }
    messlist *m = ruv_dispatch_internal::scan_list(c, selector);
    if (!m || m->types[0] == atomtype_cant || !m->fn || argc < 0 || !argv) [[unlikely]]
        return typedmess_found(x, c, m, selector, argc, argv);
    return call_entry(x, c, m, selector, argc, argv);
}

}  // namespace

void *typedmess(void *vx, symbol *selector, long argc, atom *argv)
{
    auto *x = static_cast<object *>(vx);
    if (!live(x)) [[unlikely]]
        return typedmess_corrupt(selector);
    return typedmess_to_live(x, selector, argc, argv);
}

long typedmess_checkandconverttypes(messlist *entry, long argc, atom *argv, int *count, atom *out)
{
    int ignored = 0;
    if (!count) count = &ignored;
    *count = 0;
    if (!entry || !out || (argc > 0 && !argv)) return -1;
    unsigned mask = 0;
    return convert(entry, argc < 0 ? 0 : argc, argv, count, out, &mask);
}

method getfn(void *x, symbol *selector)
{
    return find_function(x, selector, "getfn", true, fn_cast<method>(nullfn));
}

method egetfn(void *x, symbol *selector)
{
    return find_function(x, selector, "egetfn", false, fn_cast<method>(nullfn));
}

method zgetfn(void *vx, symbol *selector)
{
    auto *x = static_cast<object *>(vx);
    ruvclass *c = live(x) ? class_of(x) : nullptr;
    if (!c || has_object_methods(c)) return find_function(x, selector, "zgetfn", false, nullptr);
    // Read before the search: a method added while it runs leaves the memo stale.
    const uint64_t now = ruv_answers::g_changes.load(std::memory_order_acquire);
    Lacking &memo = lacking_slot(c, selector);
    if (memo.cls == c && memo.selector == selector && memo.changes == now) return nullptr;
    // Only the function is wanted: a class whose method objects are still to be made
    // answers from its list, which holds the same entries, without making them.
    messlist *m = !ruv_dispatch_internal::method_table(c) &&
                          ruv_dispatch_internal::mess_count(c) > CLASS_FASTMESS_SCAN_LIMIT
                      ? ruv_dispatch_internal::scan_list(c, selector)
                      : fastmess(c, selector);
    if (m) return m->fn;
    memo = {c, selector, now};
    return nullptr;
}

messlist *getml(void *vx, symbol *selector)
{
    auto *x = static_cast<object *>(vx);
    if (!live(x) || !x->mlist) return nullptr;
    for (messlist *m = x->mlist; m->sel; ++m)
        if (m->sel == selector) return m;
    return nullptr;
}

messlist *object_mess(void *vx, symbol *selector)
{
    auto *x = static_cast<object *>(vx);
    if (!live(x)) return &g_mess_nonmethod;
    ruvclass *c = class_of(x);
    if (!c || !c->mlist) return &g_mess_nonmethod;
    if (selector == syms().free) return &g_mess_free;
    if (has_object_methods(c)) {
        messlist *m = own_entry(x, c, selector);
        return m ? m : &g_mess_nonmethod;
    }
    return fastmess(c, selector);
}

object *object_getmethod_object(void *vx, symbol *selector)
{
    auto *x = static_cast<object *>(vx);
    if (!live(x)) return nullptr;
    return method_object_of(x, class_of(x), selector);
}

}  // extern "C"

void *ruv_dispatch_internal::typedmess_live(object *x, symbol *selector, long argc, atom *argv)
{
    return typedmess_to_live(x, selector, argc, argv);
}
