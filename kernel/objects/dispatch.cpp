// Typed message dispatch: finding an object's method for a selector (class methods,
// per-object methods, attributes used as messages, registered-object selectors,
// "anything"), converting the atoms to the method's declared types into a fixed
// local array, and calling it; the direct getters getfn, egetfn, zgetfn and getml,
// object_mess and the method-object lookup.
//
// The path of a message that finds its method holds no lock and allocates nothing.
#include "ruv/dispatch.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/core.h"
#include "ruv/hashtab.h"
#include "ruv/legacy.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

// Defined in funcall.cpp: the native call for converted atoms whose double mask
// (bit i: atom i is a float) is known.
namespace ruv_dispatch_internal {
void *call_converted(method fn, void *x, bool with_object, symbol *selector, long count, atom *atoms,
                     unsigned mask);
}  // namespace ruv_dispatch_internal

namespace {

// Function pointers change type through the generic function type, which is how
// the compiler is told that the conversion is intended.
template <typename To, typename From>
inline To fn_cast(From f)
{
    return reinterpret_cast<To>(reinterpret_cast<void (*)(void)>(f));
}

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

const char *name_of(const symbol *s)
{
    return s && s->name ? s->name : "(null)";
}

// Constructors reached through the new-object pseudo-object take no object argument.
inline bool is_newobj_pseudo(const void *x)
{
    return x && x == g_ruv_qnewobj;
}

// The entry before the one an object points at is its class's header entry.
inline ruvclass *class_of(const object *x)
{
    return x->mlist ? reinterpret_cast<ruvclass *>(x->mlist[-1].sel) : nullptr;
}

inline int64_t class_flags(const ruvclass *c)
{
    return __atomic_load_n(&c->flags, __ATOMIC_ACQUIRE);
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

// Shared with the native-argument calls (object_method.cpp).
namespace ruv_dispatch_internal {

bool live(const void *x)
{
    return !object_isnogood(const_cast<void *>(x));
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
    return class_fastmess(c, selector);
}

}  // namespace ruv_dispatch_internal

namespace {

using ruv_dispatch_internal::live;
using ruv_dispatch_internal::own_entry;

bool answers_true(object *attribute, symbol *question)
{
    return object_method(attribute, question) != nullptr;
}

// Splits "obj:<namespace>:<name>"; both parts non-empty.
bool split_registered(const symbol *s, symbol **name_space, symbol **name)
{
    if (!s || !s->name || std::strncmp(s->name, "obj:", 4) != 0) return false;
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

inline messlist *lookup(object *x, symbol *selector, long exact, bool quiet);

// The method named after the class of the object a registered-object selector names.
messlist *lookup_registered(object *x, ruvclass *c, symbol *selector)
{
    symbol *ns = nullptr, *name = nullptr;
    if (!split_registered(selector, &ns, &name)) return nullptr;
    object *target = find_registered(ns, name);
    if (!target) return nullptr;
    symbol *classname = object_classname(target);
    if (!classname || classname == ps_) return nullptr;
    messlist *m = lookup(x, classname, 1, true);
    if (m && c && m == class_fastmess(c, syms().anything)) return nullptr;
    return m;
}

// Everything after the class's own methods: attributes, registered-object
// selectors, "anything", and the report.
__attribute__((noinline)) messlist *lookup_fallbacks(object *x, ruvclass *c, symbol *selector, long exact,
                                                     bool quiet)
{
    if (c) {
        if (!(class_flags(c) & CLASS_FLAG_NOATTRIBUTES)) {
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
            if (messlist *m = class_fastmess(c, syms().anything)) return m;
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
    if (messlist *m = class_fastmess(c, selector)) {
        if (m->types[0] == atomtype_cant) {
            messlist *w = class_typedwrapper_get(c, selector);
            return w ? w : m;
        }
        return m;
    }
    return lookup_fallbacks(x, c, selector, exact, quiet);
}

// The common case, a class method that is not of type 9, is kept short.
inline messlist *lookup(object *x, symbol *selector, long exact, bool quiet)
{
    ruvclass *c = class_of(x);
    if (!c || !selector) return lookup_fallbacks(x, nullptr, selector, exact, quiet);
    if (has_object_methods(c)) return lookup_object_methods(x, c, selector, exact, quiet);
    if (messlist *m = class_fastmess(c, selector)) {
        if (m->types[0] == atomtype_cant) {
            messlist *w = class_typedwrapper_get(c, selector);
            return w ? w : m;
        }
        return m;
    }
    return lookup_fallbacks(x, c, selector, exact, quiet);
}

inline bool is_anything_entry(object *x, messlist *m)
{
    ruvclass *c = class_of(x);
    return c && m == class_fastmess(c, syms().anything);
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

long convert(const messlist *m, long argc, const atom *argv, int *count, atom *out, unsigned *mask)
{
    long i = 0;
    unsigned doubles = 0;
    for (; i < argc; ++i) {
        const int t = i < kMaxArgs ? static_cast<unsigned char>(m->types[i]) : 0;
        const atom &a = argv[i];
        atom &o = out[i < kMaxArgs ? i : kMaxArgs - 1];
        switch (t) {
            case 0:
                *count = static_cast<int>(i);
                *mask = doubles;
                if (i < kMaxArgs) o.type = atomtype_none;
                return -2;
            case atomtype_long:
            case atomtype_deflong:
                o.type = atomtype_long;
                if (a.type == atomtype_long)
                    o.value.v_long = a.value.v_long;
                else if (a.type == atomtype_float)
                    o.value.v_long = float_to_long(a.value.v_float);
                else if (is_pound_symbol(a))
                    o.value.v_long = 0;
                else
                    return -1;
                break;
            case atomtype_float:
            case atomtype_deffloat:
                o.type = atomtype_float;
                doubles |= 1u << i;
                if (a.type == atomtype_float)
                    o.value.v_float = a.value.v_float;
                else if (a.type == atomtype_long)
                    o.value.v_float = static_cast<double>(a.value.v_long);
                else if (is_pound_symbol(a))
                    o.value.v_float = 0.0;
                else
                    return -1;
                break;
            case atomtype_sym:
            case atomtype_defsym:
                if (a.type != atomtype_sym) return -1;
                o = a;
                break;
            case atomtype_obj:
                if (a.type == atomtype_obj) {
                    o = a;
                } else if (a.type == atomtype_sym && a.value.v_sym) {
                    void *thing = a.value.v_sym->thing;
                    if (!thing) {
                        error("%s: no such object", name_of(a.value.v_sym));
                        return -1;
                    }
                    if (object_isnogood(thing)) {
                        bug("%s: garbage object", name_of(a.value.v_sym));
                        return -1;
                    }
                    o.type = atomtype_obj;
                    o.value.v_obj = thing;
                } else {
                    return -1;
                }
                break;
            default:
                bug("unknown message argument type");
                return -1;
        }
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

void *call_entry(object *x, messlist *m, symbol *selector, long argc, atom *argv)
{
    atom name_atom;
    if (argc <= 0 && selector && selector->name && selector->name[0] == 'o') {
        symbol *name = nullptr;
        if (split_registered(selector, nullptr, &name) && !is_anything_entry(x, m)) {
            atom_setsym(&name_atom, name);
            selector = m->sel;
            argc = 1;
            argv = &name_atom;
        }
    }
    if (argc < 0) argc = 0;
    const bool pseudo = is_newobj_pseudo(x);
    if (m->types[0] == atomtype_gimme) {
        void *r;
        if (pseudo) {
            r = fn_cast<GimmeNoObjFn>(m->fn)(selector, argc, argv);
            g_ruv_newest = r;
        } else {
            r = fn_cast<GimmeFn>(m->fn)(x, selector, argc, argv);
        }
        return r;
    }
    atom local[kMaxArgs];
    int count = 0;
    unsigned mask = 0;
    switch (convert(m, argc, argv, &count, local, &mask)) {
        case -3:
            object_error(x, "missing arguments for message \"%s\"", name_of(selector));
            return nullptr;
        case -1:
            object_error(x, "bad arguments for message \"%s\"", name_of(selector));
            return nullptr;
        case -2: {
            ruvclass *c = class_of(x);
            warn("%s: extra arguments for message \"%s\"", c && c->name ? name_of(c->name) : "(null)",
                 name_of(selector));
            break;
        }
        default:
            break;
    }
    if (pseudo) {
        void *r = ruv_dispatch_internal::call_converted(m->fn, nullptr, false, selector, count, local, mask);
        g_ruv_newest = r;
        return r;
    }
    return ruv_dispatch_internal::call_converted(m->fn, x, true, selector, count, local, mask);
}

// Shared body of getfn, egetfn and zgetfn.
method find_function(void *vx, symbol *selector, const char *who, bool report_missing, method missing)
{
    auto *x = static_cast<object *>(vx);
    if (!live(x)) {
        bug("%s (%s): corrupt object", who, name_of(selector));
        return fn_cast<method>(nullfn);
    }
    if (messlist *m = own_entry(x, class_of(x), selector)) return m->fn;
    if (report_missing) object_error(x, "doesn't understand \"%s\"", name_of(selector));
    return missing;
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
    return lookup(x, selector, exact, false);
}

void *typedmess_fun(void *vx, messlist *entry, symbol *selector, long argc, atom *argv)
{
    auto *x = static_cast<object *>(vx);
    if (!live(x)) {
        bug("typedmess: %s: corrupt object", name_of(selector));
        return nullptr;
    }
    if (!entry || !entry->fn) return nullptr;
    if (argc > 0 && !argv) argc = 0;
    return call_entry(x, entry, selector, argc, argv);
}

void *typedmess(void *vx, symbol *selector, long argc, atom *argv)
{
    auto *x = static_cast<object *>(vx);
    if (!live(x)) {
        bug("typedmess: %s: corrupt object", name_of(selector));
        return nullptr;
    }
    messlist *m = lookup(x, selector, 0, false);
    if (!m || !m->fn) return nullptr;
    if (argc > 0 && !argv) argc = 0;
    return call_entry(x, m, selector, argc, argv);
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

method zgetfn(void *x, symbol *selector)
{
    return find_function(x, selector, "zgetfn", false, nullptr);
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
    return class_fastmess(c, selector);
}

object *object_getmethod_object(void *vx, symbol *selector)
{
    auto *x = static_cast<object *>(vx);
    if (!live(x)) return nullptr;
    return method_object_of(x, class_of(x), selector);
}

}  // extern "C"
